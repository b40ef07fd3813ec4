# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for MPEG-4 Part 2 cut
# with -ss on a stream copy where the cut file starts at an I-VOP and the
# B-VOPs coded right after it are shown ahead of it from a reference that
# was cut away: FFmpeg's decoder drops them (it skips every B-VOP before its
# second reference).
#
#   mpeg4_cuton.ts    '-ss 0.48 -c copy' of a 1.6 s transport stream, 2
#                     B-VOPs (-ss 0.46 gives the same bytes)
#   mpeg4b1_cuton.ts  the same with 1 B-VOP
#   mpeg4_cuton.mpg   '-ss 0.48' of a DVD-style program stream
#   mpeg4_cuton.m4v   '-ss 0.64' of a 2 s elementary stream
#
# ffprobe: each starts with the key I-VOP, then one or two non-key packets
# timed before it (the B-VOPs); it shows as many pictures fewer than there
# are VOPs (28 of 30, 28 of 29, 28 of 30, 38 of 40), and after the I-VOP it
# shows B-VOPs (display order I, B, B or I, B, P).
#
# Source, size and oracles as in the sweep: QCIF testsrc2 scrolled at 25
# pictures/s, 2 B-VOPs, GOP 12; FILE.default.framemd5, FILE.pictures.csv,
# FILE.packets.csv, FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
cut() { # EXT MUXER SECONDS B-VOPS: the whole stream to cut
  $FF -f lavfi -i "$S" -t "$3" -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -bf "${4:-2}" -q:v 20 -g 12 \
    $BX -f "$2" "whole.tmp.$1"
}
cut ts mpegts 1.6
$FF -ss 0.48 -i whole.tmp.ts -c copy $BX -f mpegts mpeg4_cuton.ts
cut ts mpegts 1.6 1
$FF -ss 0.48 -i whole.tmp.ts -c copy $BX -f mpegts mpeg4b1_cuton.ts
cut mpg vob 1.6
$FF -ss 0.48 -i whole.tmp.mpg -c copy $BX -f vob mpeg4_cuton.mpg
cut m4v m4v 2
$FF -ss 0.64 -i whole.tmp.m4v -c copy $BX -f m4v mpeg4_cuton.m4v
rm whole.tmp.ts whole.tmp.mpg whole.tmp.m4v

for f in mpeg4_cuton.ts mpeg4b1_cuton.ts mpeg4_cuton.mpg mpeg4_cuton.m4v; do
  oracle_sweep "$f"
done
