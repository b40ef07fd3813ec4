# The H.264 macroblock walker's CABAC streams beyond the older CABAC fixtures
# (which have no field macroblocks, no I_PCM and only cabac_init_idc 0):
# MBAFF with thousands of field macroblock pairs (an interlaced source) and
# the 8x8 transform, I_PCM mixed with other kinds (noise at qp 0), and
# cabac_init_idc 2 (MBAFF, B pictures, weighted prediction) and 1 (Main:
# without the 8x8 transform; High: with it, at the rate control's QPs and at
# qp 12; MBAFF with field 8x8 blocks at its QPs and, from a source whose
# brightness rises each field, at qp 8 in slices of one macroblock pair).
# Small pictures, short runs: each well under 1 MB. List a new file in
# testdata/README.md.
SMALL="-f lavfi -i testsrc2=size=176x144:rate=25"
INTERLACED="-f lavfi -i testsrc2=size=176x144:rate=50 -vf tinterlace=mode=interleave_top"
$FF $INTERLACED -t 0.8 -pix_fmt yuv420p -c:v libx264 -flags +ildct -g 12 -bf 2 \
  -x264-params interlaced=1:tff=1:ref=2 $BX -f h264 es_h264_cabac_mbaff.264
$FF $SMALL -t 0.2 -vf noise=alls=40:allf=t+u -pix_fmt yuv420p -c:v libx264 -qp 0 -g 12 \
  $BX -f h264 es_h264_cabac_pcm.264
$FF $INTERLACED -t 0.8 -pix_fmt yuv420p -c:v libx264 -flags +ildct -g 12 -bf 2 \
  -x264-params interlaced=1:tff=1:cabac-idc=2:weightb=1:weightp=2 $BX -f h264 es_h264_cabac_idc2.264
$FF $SMALL -t 1 -pix_fmt yuv420p -c:v libx264 -profile:v main -g 12 -bf 2 \
  -x264-params cabac-idc=1:weightb=1:weightp=2:b-pyramid=normal $BX -f h264 es_h264_cabac_idc1.264
$FF $SMALL -t 0.4 -pix_fmt yuv420p -c:v libx264 -g 12 -bf 2 -x264-params cabac-idc=1 \
  $BX -f h264 es_h264_cabac_idc1_8x8.264
$FF $SMALL -t 0.24 -pix_fmt yuv420p -c:v libx264 -qp 12 -g 12 -bf 2 -x264-params cabac-idc=1 \
  $BX -f h264 es_h264_cabac_idc1_8x8_qp12.264
$FF $INTERLACED -t 0.4 -pix_fmt yuv420p -c:v libx264 -flags +ildct -g 12 -bf 2 \
  -x264-params interlaced=1:tff=1:cabac-idc=1 $BX -f h264 es_h264_cabac_idc1_mbaff.264
$FF -f lavfi -i testsrc2=size=176x144:rate=50 -t 0.3 \
  -vf "tinterlace=mode=interleave_top,eq=brightness=0.015*n:eval=frame" -pix_fmt yuv420p -c:v libx264 \
  -flags +ildct -qp 8 -g 50 -bf 0 -x264-params interlaced=1:tff=1:cabac-idc=1:slice-max-mbs=2 \
  $BX -f h264 es_h264_cabac_idc1_mbaff_qp8.264
# Field macroblocks of smooth pictures (a gradient whose two fields differ
# in brightness): field I_16x16 blocks, 4:2:0 and, with cabac_init_idc 1,
# 4:4:4 with its Cb and Cr field contexts.
FIELDS="eq=brightness=0.15*mod(n\\,2):eval=frame,tinterlace=mode=interleave_top"
$FF -f lavfi -i gradients=size=176x144:rate=50:speed=0.2 -t 0.4 -vf "$FIELDS" -pix_fmt yuv420p \
  -c:v libx264 -flags +ildct -qp 12 -g 12 -bf 2 -x264-params interlaced=1:tff=1 $BX -f h264 es_h264_cabac_mbaff_i16x16.264
$FF -f lavfi -i gradients=size=176x144:rate=50:speed=0.2 -t 0.4 -vf "$FIELDS" -pix_fmt yuv444p \
  -c:v libx264 -flags +ildct -qp 12 -g 12 -bf 2 -x264-params interlaced=1:tff=1:cabac-idc=1 \
  $BX -f h264 es_h264_cabac_444_mbaff_idc1.264
for f in es_h264_cabac_mbaff.264 es_h264_cabac_pcm.264 es_h264_cabac_idc2.264 es_h264_cabac_idc1.264 \
  es_h264_cabac_idc1_8x8.264 es_h264_cabac_idc1_8x8_qp12.264 es_h264_cabac_idc1_mbaff.264 \
  es_h264_cabac_idc1_mbaff_qp8.264 es_h264_cabac_mbaff_i16x16.264 es_h264_cabac_444_mbaff_idc1.264; do
  oracle_packets $f; oracle_streams $f; oracle_frames $f; oracle_trace $f
done
