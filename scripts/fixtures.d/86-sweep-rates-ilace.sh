# Timing sweep rows (sweep/, see 80-timing-sweep.sh) made apart from that
# recipe so that they can be remade quickly:
#
#   mpeg4_every4_3k0.avi  ffmpeg's MPEG-4 encoder, 2 B-VOPs, at 30000/1001
#                         pictures/s (the stream header's scale/rate
#                         1001/30000), every fourth source picture dropped:
#                         an empty chunk in every fourth slot (ffprobe: 27
#                         packets in 35 slots)
#   mpeg4b1_ilace.m4v     interlaced MPEG-4 (field DCT and motion, top field
#                         first), one B-VOP, from a 50 fields/s source that
#                         lost every fifth frame (n mod 5 = 3), a layer
#                         header before each I-VOP, one tick a frame: the
#                         second group's first B-VOP lies two frames from
#                         its past reference, and FFmpeg shows nothing for
#                         the B-VOPs at ticks 16, 19, 21 and 26 (ffprobe: 20
#                         pictures of 24 VOPs; -debug pict prints none for
#                         them)
#   mpeg4b1_ilace.avi     the same VOPs in AVI at 25 pictures/s (DX50): the
#                         lost frames are empty chunks
#
# Source, size and oracles as in the sweep: QCIF testsrc2 scrolled;
# FILE.default.framemd5, FILE.pictures.csv, FILE.packets.csv (AVI:
# FILE.avipackets.csv), FILE.streams.csv.
mkdir -p sweep
cd sweep

S="scroll=h=0.011:v=0.007"
$FF -f lavfi -i "testsrc2=s=176x144:r=30000/1001,$S,select='not(eq(mod(n\,4)\,2))'" -t 1.2 -fps_mode passthrough \
  -pix_fmt yuv420p -c:v mpeg4 -bf 2 -q:v 20 -g 12 -vtag DX50 $BX -f avi mpeg4_every4_3k0.avi
$FF -f lavfi -i "testsrc2=s=176x144:r=50,$S,tinterlace=mode=interleave_top,select='not(eq(mod(n\,5)\,3))'" \
  -frames:v 24 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -g 12 -q:v 14 -bf 1 -flags +ilme+ildct -top 1 \
  $BX -f m4v mpeg4b1_ilace.m4v
$FF -r 25 -i mpeg4b1_ilace.m4v -c copy -vtag DX50 $BX mpeg4b1_ilace.avi

for f in mpeg4_every4_3k0.avi mpeg4b1_ilace.m4v mpeg4b1_ilace.avi; do
  oracle_sweep "$f"
done
