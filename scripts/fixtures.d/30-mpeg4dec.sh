# Streams for the MPEG-4 Part 2 / H.263 decoding engine (mpeg4dec/engine).
# Runs in testdata/ (see scripts/make-fixtures). Each stream gets the
# stream oracle, the picture headers FFmpeg reads (FILE.pict.txt) and the
# MD5 of every picture (FILE.framemd5). All CIF unless the tool demands a
# size, 1–2 s, well under 1 MB each.

mpeg4dec_oracles() {
  oracle_streams "$1"
  oracle_pict "$1"
  oracle_framemd5 "$1" yuv420p
}
P420="-pix_fmt yuv420p"
MOVING="-f lavfi -i testsrc2=size=352x288:rate=25,scroll=h=0.003:v=0.002"

# Simple profile, intra only at a low and a high quantiser.
$FF $MOVING -t 1 $P420 -c:v mpeg4 -g 1 -qscale:v 2 $BX -f m4v m4d_intra_q2.m4v
$FF $MOVING -t 1 $P420 -c:v mpeg4 -g 1 -qscale:v 31 $BX -f m4v m4d_intra_q31.m4v
# I and P, quantiser changes, AC prediction, four vectors.
$FF $MOVING -t 2 $P420 -c:v mpeg4 -bf 0 -g 12 -b:v 1M -lumi_mask 0.3 -p_mask 0.3 -flags +aic+mv4 -mbd rd \
  $BX -f m4v m4d_sp_ip.m4v
# Video packets (resync markers) in I and P pictures.
$FF $MOVING -t 1 $P420 -c:v mpeg4 -bf 0 -g 12 -ps 600 $BX -f m4v m4d_packets.m4v
# Data partitioning: -ps counts only the first partition, 100 gives P-VOPs several packets.
$FF $MOVING -t 1 $P420 -c:v mpeg4 -bf 0 -g 12 -data_partitioning 1 -ps 100 $BX -f m4v m4d_partitioned.m4v
# B-VOPs with video packets (B resync markers with both f_codes 1 are 18 bits).
$FF $MOVING -t 2 $P420 -c:v mpeg4 -g 12 -bf 2 -b_strategy 0 -ps 600 $BX -f m4v m4d_bframes_packets.m4v
# Quarter-sample vectors with B-VOPs.
$FF $MOVING -t 1 $P420 -c:v mpeg4 -g 12 -bf 2 -flags +qpel $BX -f m4v m4d_qpel.m4v
# Interlaced: field DCT and field motion, alternate vertical scan, bottom field first.
$FF -f lavfi -i "testsrc2=size=352x288:rate=50,tinterlace=mode=interleave_top" -t 1 $P420 -c:v mpeg4 -g 12 -bf 2 \
  -flags +ildct+ilme -top 0 -alternate_scan 1 $BX -f m4v m4d_interlaced.m4v
# libxvid GMC: 3 warping points; the faster scroll makes S-VOPs of most P pictures.
$FF -f lavfi -i "testsrc2=size=352x288:rate=25,scroll=h=0.01:v=0.005" -t 1 $P420 -c:v libxvid -gmc 1 -bf 0 -g 12 \
  $BX -f m4v m4d_xvid_gmc.m4v
# libxvid with packed B-VOPs: not-coded VOPs among the coded ones.
$FF $MOVING -t 1 $P420 -c:v libxvid -bf 2 -g 12 $BX -f m4v m4d_xvid_nvop.m4v
# QCIF with B-VOPs: a second picture size for streams that change size.
$FF -f lavfi -i "testsrc2=size=176x144:rate=25" -t 0.48 $P420 -c:v mpeg4 -g 12 -bf 2 -b_strategy 0 -qscale:v 10 \
  $BX -f m4v m4d_qcif_bframes.m4v
for f in m4d_intra_q2.m4v m4d_intra_q31.m4v m4d_sp_ip.m4v m4d_packets.m4v m4d_partitioned.m4v \
         m4d_bframes_packets.m4v m4d_qpel.m4v m4d_interlaced.m4v m4d_xvid_gmc.m4v m4d_xvid_nvop.m4v \
         m4d_qcif_bframes.m4v; do
  mpeg4dec_oracles $f
done
# The pictures FFmpeg shows of the not-coded VOPs' stream, for the index.
oracle_frames m4d_xvid_nvop.m4v

# H.263 baseline: QCIF with a GOB header on every row (-ps), and sub-QCIF.
$FF -f lavfi -i "testsrc2=size=176x144:rate=25" -t 1 $P420 -c:v h263 -g 12 -ps 300 $BX -f h263 m4d_h263_qcif_gob.263
$FF -f lavfi -i "testsrc2=size=128x96:rate=25" -t 1 $P420 -c:v h263 -g 12 $BX -f h263 m4d_h263_sqcif.263
# H.263+: custom 320x240 format, custom clock, UMV with UUI, alternative inter VLC, RTYPE alternating.
$FF -f lavfi -i "testsrc2=size=320x240:rate=25" -t 1 $P420 -c:v h263p -g 12 -umv 1 -aiv 1 $BX -f h263 m4d_h263p_custom.263
# H.263+ with advanced intra coding: FFmpeg adds modified quantisation, which the engine skips.
$FF -f lavfi -i "testsrc2=size=352x288:rate=25" -t 1 $P420 -c:v h263p -g 12 -flags +aic $BX -f h263 m4d_h263p_aic_mq.263
for f in m4d_h263_qcif_gob.263 m4d_h263_sqcif.263 m4d_h263p_custom.263 m4d_h263p_aic_mq.263; do
  mpeg4dec_oracles $f
done
