# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for libxvid's packed
# B-VOPs in an AVI copied into MP4/MOV (no composition offsets) whose single
# edit leaves the placeholder after the last reference past its end, or whose
# stream ends without one, neighbours of xvidb1_editat.remux.mp4
# (95-sweep-edit-end-nocts.sh). FFmpeg reads each packed B-VOP with the
# sample after the one it is packed in: the B-VOP read past the end, or
# never read, is dropped, and the reference read before it is shown in its
# place.
#
#   xvidb1_cut150.remux.mp4  1 B-VOP, 25 Hz, the edit cut 150 ms short: the
#                            last three samples lie past the end; the last
#                            picture, a P-VOP, is let out by the second of
#                            them (ffprobe: 29 packets, 3 flagged discard;
#                            26 pictures)
#   xvidb2_cut60.remux.mov   2 B-VOPs, 25 Hz, MOV, the edit cut 60 ms short,
#                            ending between the sample of the second B-VOP
#                            and the placeholder: the P-VOP before them is
#                            drained at the end in the B-VOP's place
#                            (ffprobe: 28 packets, 1 flagged discard; 27
#                            pictures)
#   xvidb2_cut20.remux.mp4   2 B-VOPs, 25 Hz, 1 s, a group of 10: the stream
#                            ends with the sample of a second B-VOP, no
#                            placeholder after it; the edit cut 20 ms short
#                            ends within that sample. FFmpeg shows the first
#                            B-VOP, then drains the P-VOP; the second B-VOP
#                            is never read (ffprobe: 23 packets, none flagged
#                            discard; 23 pictures)
#
# Source and oracles as in the sweep: QCIF testsrc2 scrolled;
# FILE.default.framemd5, FILE.pictures.csv, FILE.packets.csv,
# FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for b in 1 2; do
  $FF -f lavfi -i "$S" -t 1.2 -pix_fmt yuv420p -c:v libxvid -bf $b -q:v 8 -g 12 -vtag XVID $BX -f avi "$tmp/xvid$b.avi"
done
$FF -i "$tmp/xvid1.avi" -c copy $BX xvidb1_cut150.remux.mp4
shorten xvidb1_cut150.remux.mp4 150
$FF -i "$tmp/xvid2.avi" -c copy $BX xvidb2_cut60.remux.mov
shorten xvidb2_cut60.remux.mov 60
$FF -f lavfi -i "$S" -t 1.0 -pix_fmt yuv420p -c:v libxvid -bf 2 -q:v 8 -g 10 -vtag XVID $BX -f avi "$tmp/xvid2s.avi"
$FF -i "$tmp/xvid2s.avi" -c copy $BX xvidb2_cut20.remux.mp4
shorten xvidb2_cut20.remux.mp4 20

for f in xvidb1_cut150.remux.mp4 xvidb2_cut60.remux.mov xvidb2_cut20.remux.mp4; do
  oracle_sweep "$f"
done
