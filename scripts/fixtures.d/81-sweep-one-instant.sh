# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for pictures of MP4
# samples that truly share one time, made apart from that recipe so that
# they can be remade quickly.
#
#   mpeg4b1_zero3.mp4  ffmpeg's MPEG-4 encoder with one B-VOP, the 'stts'
#                      deltas of samples 10, 11 and 12 set to 0: four
#                      samples share a decoding time, and B-VOPs share
#                      their presentation time with the reference decoded
#                      before them (ffprobe: pictures 8, 9 and 11 at
#                      0.32 s, 10, 12 and 13 at 0.40 s; the 11th runs back)
#   xvid_zero3.mp4     libxvid with two B-VOPs, unpacked and without
#                      composition offsets, the deltas of samples 14, 15 and
#                      16 set to 0: a P-VOP, two B-VOPs and the next P-VOP
#                      share one time (ffprobe: pts 0.60 s four times)
#
# Source, size and oracles as in the sweep: QCIF testsrc2 scrolled at 25
# pictures/s; FILE.default.framemd5, FILE.pictures.csv, FILE.packets.csv,
# FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S" -t 1 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -bf 1 -q:v 20 -g 12 $BX mpeg4b1_zero3.mp4
zero_deltas mpeg4b1_zero3.mp4 10,11,12
$FF -f lavfi -i "$S" -t 1.5 -fps_mode passthrough -pix_fmt yuv420p -c:v libxvid -bf 2 -q:v 20 $BX xvid_zero3.mp4
zero_deltas xvid_zero3.mp4 14,15,16

for f in mpeg4b1_zero3.mp4 xvid_zero3.mp4; do oracle_sweep "$f"; done
