# Interlaced MPEG-4 from captures that dropped frames, with two and three
# B-VOPs between references and no layer header but the one before each
# I-VOP: field direct macroblocks count their distances in frames of the
# period learnt from the VOPs read since the layer header, so a decoder
# must read the same VOPs after a seek as in full play (the B-VOPs shown
# before the target too). The same encode as an elementary stream, in
# AVI (the dropped frames are empty chunks) and in MP4.
#
# - 176x144 woven from 50 fields a second, top field first, frames 4 and 5
#   dropped, two B-VOPs, groups of 15, 30 pictures, tagged XVID;
# - 176x120 woven from 59.94 fields a second, bottom field first, frames 1
#   and 7 dropped, three B-VOPs, groups of 15, 34 pictures, tagged DX50.
PAL="testsrc2=size=176x144:rate=50,scroll=h=0.011:v=0.007,tinterlace=mode=interleave_top,select='not(between(n\,4\,5))'"
NTSC="testsrc2=size=176x120:rate=60000/1001,scroll=h=0.011:v=0.007,tinterlace=mode=interleave_bottom,select='not(eq(n\,1)+eq(n\,7))'"
KEEP="-fps_mode passthrough -pix_fmt yuv420p"
ILACE="-c:v mpeg4 -q:v 4 -g 15 -flags +ilme+ildct"

for ext in m4v mp4 avi; do
  tff=() bff=()
  [ $ext = avi ] && tff=(-vtag XVID) bff=(-vtag DX50)
  $FF -f lavfi -i "$PAL" -frames:v 30 $KEEP $ILACE -bf 2 -top 1 "${tff[@]}" $BX -f $ext m4d_ilace_drops_tff.$ext
  $FF -f lavfi -i "$NTSC" -frames:v 34 $KEEP $ILACE -bf 3 -top 0 "${bff[@]}" $BX -f $ext m4d_ilace_drops_bff.$ext
done
for f in m4d_ilace_drops_tff m4d_ilace_drops_bff; do
  oracle_packets $f.m4v
  oracle_streams $f.m4v
  oracle_framemd5 $f.m4v yuv420p
  oracle_packets $f.mp4
  oracle_framemd5 $f.mp4 yuv420p
  probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags $f.avi -select_streams v >$f.avi.avipackets.csv
  oracle_framemd5 $f.avi yuv420p
done
