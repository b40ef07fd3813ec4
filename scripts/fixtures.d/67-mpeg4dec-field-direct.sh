# Interlaced B-VOPs after frames the source dropped, as captures drop them:
# the VOP times keep the gap, so a B-VOP lies two frames from its past
# reference where the frame was lost and one frame elsewhere. Field direct
# macroblocks (co-located macroblock field predicted) count their
# distances in frames, so the frame period must come from the times of the
# layer's VOPs, not from the first B-VOP's distance alone.
#
# 352x288 from 50 fields a second woven into 25 frames (one tick a frame)
# with global motion, frames 1 and 9 dropped, two closed groups of pictures
# with two B-VOPs (16 pictures), the second starting right before the
# second loss: the first B-VOP of each group lies two frames from both its
# references, the next one frame from its future one. Each group starts
# with its own layer header (the MP4 carries it once, Dunmarrow puts it
# before each sync sample). The same encode in MP4 and in AVI (tagged XVID;
# the lost frames become empty chunks).
#
# 352x240 from 59.94 fields a second (1001 ticks a frame), frame 1 dropped,
# one B-VOP between references (12 pictures): the first lies two frames
# from its past reference, one from its future one.
#
# Beside each, the pictures of its source, lossless (x264 at qp 0), to
# measure decoded pictures against.

PAL="testsrc2=size=352x288:rate=50,scroll=h=0.011:v=0.007,tinterlace=mode=interleave_top,select='not(eq(n\,1)+eq(n\,9))'"
NTSC="testsrc2=size=352x240:rate=60000/1001,scroll=h=0.011:v=0.007,tinterlace=mode=interleave_top,select='not(eq(n\,1))'"
KEEP="-fps_mode passthrough -pix_fmt yuv420p"
ILACE="-c:v mpeg4 -q:v 4 -flags +ilme+ildct+cgop -top 1 -sc_threshold 1000000000"
LOSSLESS="-c:v libx264 -qp 0 -f h264"

$FF -f lavfi -i "$PAL" -frames:v 16 $KEEP $ILACE -g 9 -bf 2 $BX -f m4v m4d_field_drop_pal.m4v
$FF -f lavfi -i "$PAL" -frames:v 16 $KEEP $ILACE -g 9 -bf 2 $BX -f mp4 m4d_field_drop_pal.mp4
$FF -f lavfi -i "$PAL" -frames:v 16 $KEEP $ILACE -g 9 -bf 2 -vtag XVID $BX -f avi m4d_field_drop_pal.avi
$FF -f lavfi -i "$PAL" -frames:v 16 $KEEP $LOSSLESS $BX m4d_field_drop_pal.source.264
$FF -f lavfi -i "$NTSC" -frames:v 12 $KEEP $ILACE -g 15 -bf 1 $BX -f m4v m4d_field_drop_ntsc.m4v
$FF -f lavfi -i "$NTSC" -frames:v 12 $KEEP $LOSSLESS $BX m4d_field_drop_ntsc.source.264

for f in m4d_field_drop_pal.m4v m4d_field_drop_ntsc.m4v; do
  oracle_packets $f
  oracle_streams $f
  oracle_pict $f
  oracle_framemd5 $f yuv420p
done
oracle_packets m4d_field_drop_pal.mp4
oracle_streams m4d_field_drop_pal.mp4
oracle_framemd5 m4d_field_drop_pal.mp4 yuv420p
probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags m4d_field_drop_pal.avi -select_streams v \
  >m4d_field_drop_pal.avi.avipackets.csv
oracle_streams m4d_field_drop_pal.avi
oracle_framemd5 m4d_field_drop_pal.avi yuv420p
for f in m4d_field_drop_pal.source.264 m4d_field_drop_ntsc.source.264; do
  oracle_streams $f
  oracle_framemd5 $f yuv420p
done
