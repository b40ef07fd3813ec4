# The H.264 macroblock walker at 10 bits, where only the I_PCM sample size
# and the QP range differ from 8 bits: High 10 with CABAC, B pictures and
# the 8x8 transform, and CAVLC lossless noise, whose pictures are nearly all
# I_PCM of 10-bit samples. List a new file in testdata/README.md.
SMALL="-f lavfi -i testsrc2=size=176x144:rate=25"
$FF $SMALL -t 1 -pix_fmt yuv420p10le -c:v libx264 -g 12 -bf 2 -x264-params ref=2:8x8dct=1 \
  $BX -f h264 es_h264_high10.264
$FF $SMALL -t 0.08 -vf noise=alls=40:allf=t+u -pix_fmt yuv420p10le -c:v libx264 -qp 0 -g 12 \
  -x264-params cabac=0 $BX -f h264 es_h264_cavlc_high10_pcm.264
for f in es_h264_high10.264 es_h264_cavlc_high10_pcm.264; do
  oracle_packets $f; oracle_streams $f; oracle_frames $f; oracle_trace $f
done
