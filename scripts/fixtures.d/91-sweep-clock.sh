# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for multiplexes whose
# pictures carry no stamp where FFmpeg times them by the packet that lets
# them out of the decoder, made apart from that recipe so that they can be
# remade quickly.
#
#   h264pyr_run2_3k0.mpg  x264 with 3 B pictures as a pyramid, DVD-style PS
#                         at 30000/1001 pictures/s, runs of two dropped,
#                         GOP 15: the last packets carry no stamp (ffprobe
#                         -show_packets), so the pictures the decoder drains
#                         at the end have no time from FFmpeg and are timed
#                         on from the pictures shown before them
#
# Source and oracles as in the sweep: QCIF testsrc2 scrolled; oracle_sweep.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=30000/1001,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S,select='not(between(mod(n\,8)\,3\,4))'" -t 1.2 -fps_mode passthrough -pix_fmt yuv420p \
  -c:v libx264 -crf 36 -sc_threshold 0 -g 15 -keyint_min 15 -bf 3 -x264-params b-adapt=0:b-pyramid=normal \
  $BX -f vob h264pyr_run2_3k0.mpg

for f in h264pyr_run2_3k0.mpg; do oracle_sweep "$f"; done
