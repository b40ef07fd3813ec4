# Timing sweep rows (sweep/, see 80-timing-sweep.sh): the interlaced
# one-B-VOP stream of 86-sweep-rates-ilace.sh in more containers. FFmpeg
# takes the frame period of field direct mode from the first B-VOP after
# each layer header it reads, and shows nothing for a B-VOP whose field
# distances in that period leave it no field from a reference:
#
#   mpeg4b1_ilace.mp4     the VOPs of mpeg4b1_ilace.m4v copied into MP4
#                         (-r 25 -c copy): the layer header before each
#                         I-VOP stays in its sample, the period starts
#                         afresh at each (ffprobe: 20 pictures of 24
#                         samples, as the elementary stream)
#   mpeg4b1_ilace.ts      the same VOPs in a transport stream (20 of 24)
#   mpeg4b1_ilacecfg.mp4  the same source encoded straight to MP4: the layer
#                         header is in the track's configuration only, read
#                         once, so the first group's first B-VOP sets a
#                         period of one frame for the whole file (ffprobe:
#                         24 pictures of 24 samples)
#   mpeg4b2_ilacentsc.m4v interlaced, two B-VOPs, 272x160 from a 59.94
#                         fields/s source that lost every fifth frame (n mod
#                         5 = 1), a layer header before each I-VOP: the
#                         first B-VOP of a group whose past reference lies
#                         in the group before sets a period of two frames
#                         (ffprobe: 24 pictures of 26 VOPs); a seek must
#                         decode from that group to count in it
#   mpeg4b1_ilacefirst.mp4 interlaced, one B-VOP, GOP 8, encoded straight
#                         to MP4 (the layer header in the configuration
#                         only) from a source that lost its second frame
#                         alone: the file's first B-VOP lies two frames
#                         from its past reference and sets a period of two
#                         frames for the whole file (ffprobe: 22 pictures
#                         of 39 samples)
#
# Oracles as in the sweep: FILE.default.framemd5, FILE.pictures.csv,
# FILE.packets.csv, FILE.streams.csv.
mkdir -p sweep
cd sweep

S="scroll=h=0.011:v=0.007"
$FF -r 25 -i mpeg4b1_ilace.m4v -c copy $BX mpeg4b1_ilace.mp4
$FF -r 25 -i mpeg4b1_ilace.m4v -c copy $BX -f mpegts mpeg4b1_ilace.ts
$FF -f lavfi -i "testsrc2=s=176x144:r=50,$S,tinterlace=mode=interleave_top,select='not(eq(mod(n\,5)\,3))'" \
  -frames:v 24 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -g 12 -q:v 14 -bf 1 -flags +ilme+ildct -top 1 \
  $BX -f mp4 mpeg4b1_ilacecfg.mp4
$FF -f lavfi -i "testsrc2=s=272x160:r=60000/1001,$S,tinterlace=mode=interleave_top,select='not(eq(mod(n\,5)\,1))'" \
  -frames:v 26 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -g 12 -q:v 14 -bf 2 -flags +ilme+ildct -top 1 \
  $BX -f m4v mpeg4b2_ilacentsc.m4v
$FF -f lavfi -i "testsrc2=s=176x144:r=50,$S,tinterlace=mode=interleave_top,select='not(eq(n\,1))'" \
  -frames:v 40 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -g 8 -q:v 14 -bf 1 -flags +ilme+ildct -top 1 \
  $BX -f mp4 mpeg4b1_ilacefirst.mp4

for f in mpeg4b1_ilace.mp4 mpeg4b1_ilace.ts mpeg4b1_ilacecfg.mp4 mpeg4b2_ilacentsc.m4v mpeg4b1_ilacefirst.mp4; do
  oracle_sweep "$f"
done
