# The H.264 macroblock walker's CAVLC streams: Baseline with 4 slices per
# picture, 4:2:2 High with the 8x8 transform, MBAFF with thousands of field
# macroblock pairs (an interlaced source), I_PCM mixed with other kinds
# (noise at qp 0), and lossless 4:4:4 Predictive. Small pictures, short
# runs: each well under 1 MB. List a new file in testdata/README.md.
SMALL="-f lavfi -i testsrc2=size=176x144:rate=25"
$FF $SMALL -t 1 -pix_fmt yuv420p -c:v libx264 -profile:v baseline -g 12 \
  -x264-params slices=4:ref=3 $BX -f h264 es_h264_cavlc_baseline.264
$FF $SMALL -t 1 -pix_fmt yuv422p -c:v libx264 -g 12 -bf 2 \
  -x264-params cabac=0:8x8dct=1:ref=2 $BX -f h264 es_h264_cavlc_422.264
$FF -f lavfi -i testsrc2=size=176x144:rate=50 -t 0.8 -vf tinterlace=mode=interleave_top -pix_fmt yuv420p \
  -c:v libx264 -flags +ildct -g 12 -bf 2 -x264-params cabac=0:interlaced=1:tff=1:ref=2 \
  $BX -f h264 es_h264_cavlc_mbaff.264
$FF $SMALL -t 0.2 -vf noise=alls=40:allf=t+u -pix_fmt yuv420p -c:v libx264 -qp 0 -g 12 \
  -x264-params cabac=0 $BX -f h264 es_h264_cavlc_pcm.264
$FF $SMALL -t 0.4 -pix_fmt yuv444p -c:v libx264 -qp 0 -g 12 -bf 2 \
  -x264-params cabac=0 $BX -f h264 es_h264_cavlc_444.264
for f in es_h264_cavlc_baseline.264 es_h264_cavlc_422.264 es_h264_cavlc_mbaff.264 es_h264_cavlc_pcm.264 \
  es_h264_cavlc_444.264; do
  oracle_packets $f; oracle_streams $f; oracle_frames $f; oracle_trace $f
done
