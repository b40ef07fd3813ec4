# Timing sweep row (sweep/, see 80-timing-sweep.sh) for a multiplex whose
# groups end in pictures the decoder still holds when the next group's
# unstamped I picture is read.
#
#   h264pyr_6k0_ps.mpg  x264 with 3 B pictures as a pyramid, DVD-style PS at
#                       60000/1001 pictures/s, GOP 15: most packets carry no
#                       stamp, so the last P picture of a group is let out
#                       by a packet after the next group's first, and FFmpeg
#                       shows it at that packet's decoding stamp
#
# Source and oracles as in the sweep: testsrc2 scrolled (240x136: at QCIF
# two pictures starting in one PES packet share its stamp); oracle_sweep.
mkdir -p sweep
cd sweep

S="testsrc2=s=240x136:r=60000/1001,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S" -t 1 -pix_fmt yuv420p \
  -c:v libx264 -crf 36 -sc_threshold 0 -g 15 -keyint_min 15 -bf 3 -x264-params b-adapt=0:b-pyramid=normal \
  $BX -f vob h264pyr_6k0_ps.mpg

oracle_sweep h264pyr_6k0_ps.mpg
