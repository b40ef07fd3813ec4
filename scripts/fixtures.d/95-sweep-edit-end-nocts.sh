# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for MPEG-4 Part 2 with
# B-VOPs in MP4/MOV without composition offsets whose single edit leaves
# samples past its end, neighbours of mpeg4_jitterend.mp4 and of
# mpeg4_editmid.mp4/mpeg4_editback.mp4 (92-sweep-edit-end-mpeg4.sh). Every
# sample is stamped at its decoding time, so the samples past the end are
# the last decoded; a picture decoded before them is let out by one of
# them and shown after the pictures of the others. One file with
# composition offsets (mpeg4b3_editback.mp4) is their neighbour.
#
#   xvidb2_jitterend.mp4     libxvid, 2 B-VOPs (packed), jittered times on a
#                            1/50 s scale: the edit ends at the last
#                            sample's time (ffprobe: 31 packets, the last
#                            flagged discard; 30 pictures)
#   xvidb2_jitterend.mov     the same in MOV
#   xvidb2_editmid.mp4       xvidb2_jitterend.mp4 with the edit cut 30 ms
#                            short, ending between sample times
#   mpeg4b2_editmid.remux.mp4  ffmpeg's mpeg4 AVI (2 B-VOPs, not packed,
#                            25 Hz) copied with -c copy, the edit cut 60 ms
#                            short (ffprobe: 30 packets, the last flagged
#                            discard; 29 pictures)
#   xvidb1_editat.remux.mp4  a libxvid AVI (1 B-VOP, packed, 25 Hz) copied,
#                            the edit cut 40 ms short: it ends at the time of
#                            the last sample, a placeholder (ffprobe: 29
#                            packets, the last flagged discard; 28 pictures,
#                            the last a P-VOP drained at the end)
#   mpeg4b3_editback.mp4     ffmpeg's mpeg4 (3 B-VOPs) written to MP4 with
#                            composition offsets, 25 Hz, the edit cut 100 ms
#                            short: the P-VOP the last three B-VOPs shown
#                            refer to lies past the end, stored after the
#                            I-VOP before them (ffprobe: 30 packets, 2 flagged
#                            discard; 28 pictures)
#
# Source and oracles as in the sweep: QCIF testsrc2 scrolled;
# FILE.default.framemd5, FILE.pictures.csv, FILE.packets.csv,
# FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
J="$S,settb=1/1000,setpts='(N/25+0.013*sin(N*1.3))/TB'"

for f in xvidb2_jitterend.mp4 xvidb2_jitterend.mov; do
  $FF -f lavfi -i "$J" -t 1.3 -fps_mode passthrough -pix_fmt yuv420p -c:v libxvid -bf 2 -q:v 8 -g 12 \
    -enc_time_base 1/50 -video_track_timescale 50 $BX "$f"
done
cp xvidb2_jitterend.mp4 xvidb2_editmid.mp4
shorten xvidb2_editmid.mp4 30

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
$FF -f lavfi -i "$S" -t 1.2 -pix_fmt yuv420p -c:v mpeg4 -bf 2 -q:v 20 -g 12 $BX -f avi "$tmp/mpeg4.avi"
$FF -i "$tmp/mpeg4.avi" -c copy $BX mpeg4b2_editmid.remux.mp4
shorten mpeg4b2_editmid.remux.mp4 60
$FF -f lavfi -i "$S" -t 1.2 -pix_fmt yuv420p -c:v libxvid -bf 1 -q:v 8 -g 12 -vtag XVID $BX -f avi "$tmp/xvid.avi"
$FF -i "$tmp/xvid.avi" -c copy $BX xvidb1_editat.remux.mp4
shorten xvidb1_editat.remux.mp4 40
$FF -f lavfi -i "$S" -t 1.2 -pix_fmt yuv420p -c:v mpeg4 -bf 3 -q:v 20 -g 12 $BX mpeg4b3_editback.mp4
shorten mpeg4b3_editback.mp4 100

for f in xvidb2_jitterend.mp4 xvidb2_jitterend.mov xvidb2_editmid.mp4 mpeg4b2_editmid.remux.mp4 \
  xvidb1_editat.remux.mp4 mpeg4b3_editback.mp4; do
  oracle_sweep "$f"
done
