# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for H.264 in a
# DVD-style program stream from a source that lost frames: the multiplexer
# stamps only the first picture starting in each pack, and these small
# pictures share packs, so reference pictures right after a gap carry no
# stamp. FFmpeg shows such a picture at the decoding stamp of the packet
# that lets it out of the decoder, which lies across the gap.
#
#   h264b2_run3.mpg   x264 with 2 B pictures, runs of three dropped: 11
#                     packets without a stamp (ffprobe -show_packets); the
#                     P picture 11 timed by the next P picture's DTS, 10
#                     pictures without any time
#   h264pyr_run2.mpg  x264 with 3 B pictures as a pyramid, runs of two
#                     dropped: 12 packets without a stamp; the reference B
#                     picture 3 timed by the DTS of the B picture that lets
#                     it out, 9 pictures without any time
#
# Source, size and oracles as in the sweep: QCIF testsrc2 scrolled at 25
# pictures/s, GOP 12; FILE.default.framemd5, FILE.pictures.csv,
# FILE.packets.csv, FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
X264="-c:v libx264 -crf 36 -sc_threshold 0 -g 12 -keyint_min 12"
$FF -f lavfi -i "$S,select='not(between(mod(n\,10)\,4\,6))'" -t 1 -fps_mode passthrough -pix_fmt yuv420p $X264 \
  -bf 2 -x264-params b-adapt=0:b-pyramid=none $BX -f vob h264b2_run3.mpg
$FF -f lavfi -i "$S,select='not(between(mod(n\,8)\,3\,4))'" -t 1 -fps_mode passthrough -pix_fmt yuv420p $X264 \
  -bf 3 -x264-params b-adapt=0:b-pyramid=normal $BX -f vob h264pyr_run2.mpg

for f in h264b2_run3.mpg h264pyr_run2.mpg; do
  oracle_sweep "$f"
done
