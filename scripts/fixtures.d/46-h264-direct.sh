# The H.264 walker's direct prediction in temporal mode (the other streams use
# spatial direct): progressive CABAC with one reference, so every direct
# block's list-0 index is known; progressive CABAC with three references and
# a B pyramid, where B pictures have list-0 indices that only the co-located
# picture tells (itself a B picture for the pyramid's outer ones); and MBAFF
# CAVLC with two. Small pictures, short runs. List a new file in
# testdata/README.md.
SMALL="-f lavfi -i testsrc2=size=176x144:rate=25"
$FF $SMALL -t 1 -pix_fmt yuv420p -c:v libx264 -g 25 -bf 3 \
  -x264-params direct=temporal:ref=1:b-pyramid=none $BX -f h264 es_h264_direct_temporal.264
$FF $SMALL -t 1.2 -pix_fmt yuv420p -c:v libx264 -g 30 -bf 3 \
  -x264-params direct=temporal:ref=3:b-pyramid=normal $BX -f h264 es_h264_direct_temporal_ref3.264
$FF -f lavfi -i testsrc2=size=176x144:rate=50 -t 0.8 -vf tinterlace=mode=interleave_top -pix_fmt yuv420p \
  -c:v libx264 -flags +ildct -g 12 -bf 2 -x264-params cabac=0:interlaced=1:tff=1:ref=2:direct=temporal \
  $BX -f h264 es_h264_direct_temporal_mbaff.264
for f in es_h264_direct_temporal.264 es_h264_direct_temporal_ref3.264 es_h264_direct_temporal_mbaff.264; do
  oracle_packets $f; oracle_streams $f; oracle_frames $f; oracle_trace $f
done
