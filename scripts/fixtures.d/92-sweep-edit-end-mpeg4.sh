# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for MPEG-4 Part 2 with
# B-VOPs in MP4/MOV at jittered times whose single edit leaves samples past
# its end, neighbours of mpeg4_jitterend.mp4 (87-sweep-edit-end.sh): the
# P-VOP past the end is decoded before the B-VOPs shown ahead of it, so it
# is what lets the reference before it out of a decoder that holds
# references back.
#
#   mpeg4b2_jitterend.mov  2 B-VOPs, MOV: the edit ends at the last sample's
#                          time (ffprobe: 33 packets, the last in time
#                          flagged discard; 32 pictures)
#   mpeg4b3_jitterend.mp4  3 B-VOPs, MP4, the same
#   mpeg4_editmid.mp4      1 B-VOP, the edit cut 30 ms short: it ends
#                          between the last picture shown (1.24 s) and the
#                          P-VOP past it (1.28 s); 32 pictures
#   mpeg4_editback.mp4     1 B-VOP, the edit cut 100 ms short: it ends at
#                          1.18 s, between a B-VOP shown (1.16 s) and the
#                          P-VOP it refers to (1.22 s); that P-VOP, the next
#                          and the B-VOP between them lie past the end (3
#                          packets flagged discard; 30 pictures)
#
# Source and oracles as in the sweep: QCIF testsrc2 scrolled, times
# N/25 + 13 ms·sin(1.3 N) on a 1/50 s scale, GOP 12; FILE.default.framemd5,
# FILE.pictures.csv, FILE.packets.csv, FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007,settb=1/1000,setpts='(N/25+0.013*sin(N*1.3))/TB'"
encode() { # FILE B-VOPS
  $FF -f lavfi -i "$S" -t 1.3 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -bf "$2" -q:v 20 -g 12 \
    -enc_time_base 1/50 -video_track_timescale 50 $BX "$1"
}

encode mpeg4b2_jitterend.mov 2
encode mpeg4b3_jitterend.mp4 3
encode mpeg4_editmid.mp4 1
shorten mpeg4_editmid.mp4 30
encode mpeg4_editback.mp4 1
shorten mpeg4_editback.mp4 100

for f in mpeg4b2_jitterend.mov mpeg4b3_jitterend.mp4 mpeg4_editmid.mp4 mpeg4_editback.mp4; do
  oracle_sweep "$f"
done
