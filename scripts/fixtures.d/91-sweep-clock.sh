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
#   mpeg4_run2_ps.mpg     MPEG-4 Part 2 (2 B-VOPs), DVD-style PS at 25
#                         pictures/s, runs of two dropped, coarse quantiser:
#                         small VOPs share packs, so 6 of 22 packets carry no
#                         stamp; FFmpeg gives its packets a duration (the
#                         layer's rate is 25/1) and shows each unstamped P-VOP
#                         at the decoding stamp it fills in for the packet
#                         that lets it out, which does not count the frames
#                         dropped before it
#   mpeg4_cfr_24k.mpg     the same without drops at 24000/1001 pictures/s,
#                         a finer quantiser: 16 of 29 packets without a
#                         stamp; FFmpeg gives packets no duration here (the
#                         layer's rate is 24000/1), leaves 13 pictures
#                         untimed and shows the P-VOP 21 at the time of the
#                         B-VOP 20 (the stamp it fills in for the packet that
#                         lets it out)
#
# Source and oracles as in the sweep: QCIF testsrc2 scrolled; oracle_sweep.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=30000/1001,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S,select='not(between(mod(n\,8)\,3\,4))'" -t 1.2 -fps_mode passthrough -pix_fmt yuv420p \
  -c:v libx264 -crf 36 -sc_threshold 0 -g 15 -keyint_min 15 -bf 3 -x264-params b-adapt=0:b-pyramid=normal \
  $BX -f vob h264pyr_run2_3k0.mpg

S25="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S25,select='not(between(mod(n\,8)\,3\,4))'" -t 1.2 -fps_mode passthrough -pix_fmt yuv420p \
  -c:v mpeg4 -bf 2 -q:v 28 -g 12 $BX -f vob mpeg4_run2_ps.mpg
S24="testsrc2=s=176x144:r=24000/1001,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S24" -t 1.2 -pix_fmt yuv420p -c:v mpeg4 -bf 2 -q:v 20 -g 12 $BX -f vob mpeg4_cfr_24k.mpg

for f in h264pyr_run2_3k0.mpg mpeg4_run2_ps.mpg mpeg4_cfr_24k.mpg; do oracle_sweep "$f"; done
