# Global motion compensation: libxvid S-VOPs with three warping points at
# accuracy 3, from a zooming source (the warp is more than a translation) and
# a scrolling one; P-VOPs only, with B-VOPs after S-VOPs (unpacked, so no
# not-coded VOPs), and with quarter-sample vectors. libavcodec picks its xvid
# IDCT for XviD streams by itself: the frame MD5s name the simple IDCT.

P420="-pix_fmt yuv420p"
ZOOM="-f lavfi -i testsrc2=size=352x288:rate=25,zoompan=z='min(zoom+0.01,1.5)':d=1:s=176x144:fps=25"
SCROLL="-f lavfi -i testsrc2=size=352x288:rate=25,scroll=h=0.01:v=0.005,scale=176:144"
GMC="-c:v libxvid -gmc 1 -g 300 -qscale:v 8"

$FF $ZOOM -frames:v 30 $P420 $GMC -bf 0 $BX -f m4v m4d_gmc_p.m4v
$FF $SCROLL -frames:v 40 $P420 $GMC -bf 2 -bsf:v mpeg4_unpack_bframes $BX -f m4v m4d_gmc_b2.m4v
$FF $ZOOM -frames:v 30 $P420 $GMC -bf 0 -flags +qpel $BX -f m4v m4d_gmc_qpel.m4v

for f in m4d_gmc_p.m4v m4d_gmc_b2.m4v m4d_gmc_qpel.m4v; do
  oracle_streams "$f"
  oracle_pict "$f"
  oracle_framemd5 "$f" yuv420p
  oracle_mbinfo "$f"
done
