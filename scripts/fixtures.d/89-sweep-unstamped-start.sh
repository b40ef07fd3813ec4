# Timing sweep rows (sweep/, see 80-timing-sweep.sh) of cut captures whose
# first video picture carries no time stamp, made apart from that recipe so
# that they can be remade quickly.
#
#   mpeg2_unstampedcut.mpg  MPEG-2 (2 B), DVD-style PS, QCIF testsrc2
#                           scrolled, 25 Hz, GOP 12, coarse quantiser: a 2 s
#                           file cut by '-ss 0.48 -c copy' on a picture
#                           time. The I picture it starts with begins in a
#                           pack the picture before it stamped (ffprobe: the
#                           first video packet has no pts); FFmpeg drops the
#                           two leading B pictures after it and shows the I
#                           picture at the next P picture's decoding time.
#   h264b2_unstampedcut.mpg the same with H.264 (x264, 2 B, no pyramid) in an
#                           MPEG program stream: the IDR picture's packet and
#                           the B pictures' carry no stamp (ffprobe: FFmpeg
#                           shows the IDR picture three periods before the
#                           first stamped P picture and leaves the B pictures
#                           untimed)
#
# Oracles: the sweep's (oracle_sweep).
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
$FF -f lavfi -i "$S" -t 2 -pix_fmt yuv420p -c:v mpeg2video -bf 2 -q:v 14 -g 12 $BX -f vob whole.tmp.mpg
$FF -ss 0.48 -i whole.tmp.mpg -c copy $BX -f vob mpeg2_unstampedcut.mpg
$FF -f lavfi -i "$S" -t 2 -pix_fmt yuv420p -c:v libx264 -bf 2 -crf 34 -g 12 -keyint_min 12 -sc_threshold 0 \
  -x264-params b-adapt=0:b-pyramid=none $BX -f mpeg whole.tmp.mpg
$FF -ss 0.48 -i whole.tmp.mpg -c copy $BX -f mpeg h264b2_unstampedcut.mpg
rm whole.tmp.mpg
for f in mpeg2_unstampedcut.mpg h264b2_unstampedcut.mpg; do oracle_sweep "$f"; done
