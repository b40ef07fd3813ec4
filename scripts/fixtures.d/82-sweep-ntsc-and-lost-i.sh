# Timing sweep rows (sweep/, see 80-timing-sweep.sh) whose pictures are
# timed from references the stream leaves without a time, made apart from
# that recipe so that they can be remade quickly. QCIF testsrc2 scrolled,
# two B pictures, coarse quantiser.
#
#   mpeg1_runs2997.mpg  MPEG-1 system stream, 30000/1001 Hz, GOP 15, 1.5 s,
#                       source pictures 4-5, 17-19 and 30 dropped: small
#                       pictures share packs, so many carry no stamp
#                       (ffprobe: 5 of the 14 I and P pictures have none)
#   mpeg2_runs2997.mpg  the same as a DVD-style MPEG-2 program stream
#                       (ffprobe: 7 of the 14 I and P pictures have none)
#   mpeg1_losti.m1v     MPEG-1 elementary stream, 25 Hz, GOP 12, 2 s; the I
#                       picture that opens the second group has coding
#                       type 0 (FFmpeg drops it and shows the last P picture
#                       of the first group after the two B pictures that
#                       follow it, at the lost I picture's time)
#   mpeg1_losti2997.m1v the same at 30000/1001 Hz, GOP 15
#
# Oracles: the sweep's (oracle_sweep), and FILE.shown.csv for the lost I
# pictures.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144,scroll=h=0.013:v=0.007"
RUNS="select='not(between(n\,4\,5)+between(n\,17\,19)+eq(n\,30))'"
for muxer in mpeg vob; do
  coding=mpeg1 && [ $muxer = vob ] && coding=mpeg2
  $FF -f lavfi -i "$S,fps=30000/1001,$RUNS" -t 1.5 -fps_mode passthrough -pix_fmt yuv420p -c:v ${coding}video \
    -bf 2 -q:v 20 -g 15 $BX -f $muxer "${coding}_runs2997.mpg"
done

# Sets the coding type of the N-th I picture (from 0) of FILE to 0.
lose_i() {
  perl -e '
    local $/;
    my $d = <STDIN>;
    my ($i, $is) = (0, 0);
    while (($i = index($d, "\0\0\1", $i)) >= 0 && $i + 6 <= length $d) {
      if (ord(substr($d, $i + 3, 1)) == 0 && ((ord(substr($d, $i + 5, 1)) >> 3) & 7) == 1 && $is++ == $ARGV[0]) {
        substr($d, $i + 5, 1) = chr(ord(substr($d, $i + 5, 1)) & ~0x38 & 0xFF);
        print $d;
        exit 0;
      }
      $i += 3;
    }
    die "no such I picture";
  ' "$2" <"$1" >"$1.tmp"
  mv "$1.tmp" "$1"
}
$FF -f lavfi -i "$S,fps=25" -t 2 -pix_fmt yuv420p -c:v mpeg1video -bf 2 -q:v 20 -g 12 $BX -f mpeg1video mpeg1_losti.m1v
lose_i mpeg1_losti.m1v 1
$FF -f lavfi -i "$S,fps=30000/1001" -t 2 -pix_fmt yuv420p -c:v mpeg1video -bf 2 -q:v 20 -g 15 $BX -f mpeg1video \
  mpeg1_losti2997.m1v
lose_i mpeg1_losti2997.m1v 1

for f in mpeg1_runs2997.mpg mpeg2_runs2997.mpg mpeg1_losti.m1v mpeg1_losti2997.m1v; do oracle_sweep "$f"; done
for f in mpeg1_losti.m1v mpeg1_losti2997.m1v; do oracle_shown "$f"; done
