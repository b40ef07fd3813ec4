# Timing sweep rows (sweep/, see 80-timing-sweep.sh): neighbours of
# mpeg4b3_editback.mp4 (95-sweep-edit-end-nocts.sh) with fewer B-VOPs and in
# MOV. ffmpeg's mpeg4 written with composition offsets, 25 Hz, GOP 12, the
# edit cut short so that the P-VOP the last B-VOPs shown refer to lies past
# the end, stored after the I-VOP opening the last group: a seek to a B-VOP
# after that I-VOP decodes the P-VOP (stamped before the start) before the
# target, with nothing shown yet in the pass; it must not be shown.
#
#   mpeg4b1_editback.mp4   1 B-VOP, MP4, the edit cut 160 ms short
#   mpeg4b2_editback.mov   2 B-VOPs, MOV, the edit cut 140 ms short
#
# Source and oracles as in the sweep: QCIF testsrc2 scrolled;
# FILE.default.framemd5, FILE.pictures.csv, FILE.packets.csv,
# FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"

$FF -f lavfi -i "$S" -t 1.2 -pix_fmt yuv420p -c:v mpeg4 -bf 1 -q:v 20 -g 12 $BX mpeg4b1_editback.mp4
shorten mpeg4b1_editback.mp4 160
$FF -f lavfi -i "$S" -t 1.2 -pix_fmt yuv420p -c:v mpeg4 -bf 2 -q:v 20 -g 12 $BX mpeg4b2_editback.mov
shorten mpeg4b2_editback.mov 140

for f in mpeg4b1_editback.mp4 mpeg4b2_editback.mov; do
  oracle_sweep "$f"
done
