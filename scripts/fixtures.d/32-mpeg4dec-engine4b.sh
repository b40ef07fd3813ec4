# B-VOPs and quarter-sample prediction for the engine's picture decoding
# (mpeg4dec/engine/vop): B-VOPs with every macroblock type, B-VOPs after
# four-vector P-VOPs (direct mode from four co-located vectors),
# quarter-sample P- and B-VOPs, and an XviD stream with packed B-frames and
# the not-coded VOPs that come with them. Each gets the picture oracles of
# the engine (FILE.framemd5, FILE.pict.txt) and the macroblock types and
# quantisers FFmpeg reports (FILE.mbinfo.txt).

P420="-pix_fmt yuv420p"
SRC="-f lavfi -i testsrc2=size=352x288:rate=25,scroll=h=0.006:v=0.004"

b_oracles() {
  oracle_streams "$1"
  oracle_pict "$1"
  oracle_framemd5 "$1" yuv420p
  oracle_mbinfo "$1"
}

# Two B-VOPs between references, fixed pattern.
$FF $SRC -frames:v 12 $P420 -c:v mpeg4 -bf 2 -b_strategy 0 -g 12 -qscale:v 5 $BX -f m4v m4d_b2.m4v
# B-VOPs whose future reference has four-vector macroblocks.
$FF $SRC -frames:v 12 $P420 -c:v mpeg4 -bf 2 -b_strategy 0 -g 12 -qscale:v 5 -flags +mv4 -mbd rd \
  $BX -f m4v m4d_b2_mv4.m4v
# Quarter-sample vectors, without and with B-VOPs.
$FF $SRC -frames:v 10 $P420 -c:v mpeg4 -bf 0 -g 12 -qscale:v 5 -flags +qpel $BX -f m4v m4d_qpel_p.m4v
$FF $SRC -frames:v 12 $P420 -c:v mpeg4 -bf 2 -b_strategy 0 -g 12 -qscale:v 5 -flags +qpel+mv4 -mbd rd \
  $BX -f m4v m4d_qpel_b2.m4v
# XviD with B-frames, packed as it writes them: each packed pair leaves a
# not-coded VOP behind.
$FF $SRC -frames:v 16 $P420 -c:v libxvid -bf 2 -qscale:v 5 $BX -f m4v m4d_xvid_b2.m4v

for f in m4d_b2.m4v m4d_b2_mv4.m4v m4d_qpel_p.m4v m4d_qpel_b2.m4v m4d_xvid_b2.m4v; do
  b_oracles $f
done
