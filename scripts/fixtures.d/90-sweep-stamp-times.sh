# Timing sweep rows (sweep/, see 80-timing-sweep.sh) of multiplexes at NTSC
# film and field rates, whose PES stamps (90 kHz ticks) are no whole
# number of periods, and of a picture whose coding type reads 0, made apart
# from that recipe so that they can be remade quickly.
#
#   mpeg4_cfr24k.ts   MPEG-4 Part 2 (2 B-VOPs) in TS at 24000/1001 Hz: every
#                     picture stamped, the stamps 3754 or 3753 ticks apart
#                     (ffprobe: every packet has a pts)
#   mpeg2_cfr6k0.mpg  MPEG-2 (2 B) in a DVD-style PS at 60000/1001 Hz: some
#                     pictures start in a packet another picture stamped
#                     (ffprobe: packets without pts), which FFmpeg stamps as
#                     its demultiplexer fills them
#   mpeg2_losti.m2v   MPEG-2 ES (2 B, GOP 12) whose second I picture's
#                     coding type is set to 0: FFmpeg decodes it, typed I
#                     from the f_codes of its coding extension
#   mpeg2_unstampedcut2997.mpg  MPEG-2 (2 B, GOP 15), DVD-style PS, 208x120
#                     at 30000/1001 Hz, a 2 s file cut by '-ss 0.54 -c copy':
#                     the first video packet, the I picture's, carries no
#                     stamp; FFmpeg shows the I picture at the decoding time
#                     it guesses for the unstamped P picture's packet, two
#                     ticks after the stamp of the B picture shown next
#                     (ffprobe: I 48005, B 48003)
#
# Oracles: the sweep's (oracle_sweep).
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S,fps=24000/1001" -t 1.2 -pix_fmt yuv420p -c:v mpeg4 -bf 2 -q:v 14 -g 12 $BX -f mpegts \
  mpeg4_cfr24k.ts
$FF -f lavfi -i "$S,fps=60000/1001" -t 1 -pix_fmt yuv420p -c:v mpeg2video -bf 2 -q:v 14 -g 18 $BX -f vob \
  mpeg2_cfr6k0.mpg
$FF -f lavfi -i "$S" -t 2 -pix_fmt yuv420p -c:v mpeg2video -bf 2 -q:v 14 -g 12 $BX -f mpeg2video mpeg2_losti.m2v
# The second I picture's coding type (bits 5-3 of the header's sixth byte) to 0.
perl -e '
  local $/;
  my $d = <STDIN>;
  my ($i, $is) = (0, 0);
  while (($i = index($d, "\0\0\1", $i)) >= 0 && $i + 6 <= length $d) {
    if (ord(substr($d, $i + 3, 1)) == 0 && ((ord(substr($d, $i + 5, 1)) >> 3) & 7) == 1 && $is++ == 1) {
      substr($d, $i + 5, 1) = chr(ord(substr($d, $i + 5, 1)) & ~0x38 & 0xFF);
      print $d;
      exit 0;
    }
    $i += 3;
  }
  die "no second I picture";
' <mpeg2_losti.m2v >mpeg2_losti.m2v.tmp
mv mpeg2_losti.m2v.tmp mpeg2_losti.m2v
$FF -f lavfi -i "testsrc2=s=208x120:r=30000/1001,scroll=h=0.013:v=0.007" -t 2 -pix_fmt yuv420p -c:v mpeg2video \
  -bf 2 -q:v 14 -g 15 $BX -f vob whole.tmp.mpg
$FF -ss 0.54 -i whole.tmp.mpg -c copy $BX -f vob mpeg2_unstampedcut2997.mpg
rm whole.tmp.mpg
for f in mpeg4_cfr24k.ts mpeg2_cfr6k0.mpg mpeg2_losti.m2v mpeg2_unstampedcut2997.mpg; do oracle_sweep "$f"; done
