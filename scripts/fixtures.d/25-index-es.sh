# The picture indexer's H.264 and MPEG-4 Part 2 fixtures beyond the base set:
# display orders and timings the base streams do not have.

video_oracles() { oracle_packets "$1"; oracle_streams "$1"; oracle_frames "$1"; }

# Open GOP: the I picture at display 51 is not an IDR picture and three B
# pictures coded after it are shown before it. At 176x144, or with -t 2,
# x264 codes no such leading pictures; crf 35 keeps the file small.
$FF $V -t 4 -pix_fmt yuv420p -c:v libx264 -crf 35 -x264-params keyint=50:open-gop=1:scenecut=0 $BX \
  -f h264 es_h264_open_gop.264
# B pyramid: three B pictures between anchors, the middle one a reference.
$FF -f lavfi -i testsrc2=size=176x144:rate=25 -t 2 -pix_fmt yuv420p -c:v libx264 -g 25 -bf 3 \
  -x264-params b-pyramid=normal $BX -f h264 es_h264_pyramid.264
# A picture timing SEI (pic_struct 0) before every picture.
$FF -f lavfi -i testsrc2=size=176x144:rate=25 -t 2 -pix_fmt yuv420p -c:v libx264 -g 12 -bf 2 \
  -x264-params pic-struct=1 $BX -f h264 es_h264_pic_struct.264
for f in es_h264_open_gop.264 es_h264_pyramid.264 es_h264_pic_struct.264; do
  video_oracles $f
  oracle_trace $f
done

# 30 pictures/s: vop_time_increment_resolution 30, so the increment wraps
# every second, with B-VOPs on both sides of the wraps.
$FF -f lavfi -i testsrc2=size=176x144:rate=30 -t 2.5 -pix_fmt yuv420p -c:v mpeg4 -g 12 -bf 2 -qscale:v 20 $BX \
  -f m4v es_mpeg4_r30.m4v
video_oracles es_mpeg4_r30.m4v
