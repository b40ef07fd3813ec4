# Timing sweep row (sweep/, see 80-timing-sweep.sh): an MPEG-4 elementary
# stream whose layer header (VOS, VO, VOL) comes only at its start, as
# libxvid and many encoders write it:
#
#   mpeg4_onevol.m4v  ffmpeg's MPEG-4 (2 B-VOPs, GOP 12, 25 VOPs) with the
#                     headers before each later group of VOPs taken out: the
#                     stream's first bytes up to its first GOV, then the
#                     VOPs stripped of every layer header (remove_extra);
#                     a seek past the first group finds no layer header in
#                     the stream (ffprobe: 25 pictures)
#
# Oracles as in the sweep: FILE.default.framemd5, FILE.pictures.csv,
# FILE.packets.csv, FILE.streams.csv.
mkdir -p sweep
cd sweep

S="scroll=h=0.011:v=0.007"
$FF -f lavfi -i "testsrc2=s=176x144:r=25,$S" -frames:v 25 -pix_fmt yuv420p -c:v mpeg4 -g 12 -bf 2 -q:v 14 \
  $BX -f m4v onevol_full.tmp
$FF -i onevol_full.tmp -c copy -bsf:v remove_extra=freq=all $BX -f m4v onevol_bare.tmp
first_gov=$(grep -obUaP '\x00\x00\x01\xb3' onevol_full.tmp | head -1 | cut -d: -f1)
head -c "$first_gov" onevol_full.tmp | cat - onevol_bare.tmp >mpeg4_onevol.m4v
rm -f onevol_full.tmp onevol_bare.tmp
oracle_sweep mpeg4_onevol.m4v
