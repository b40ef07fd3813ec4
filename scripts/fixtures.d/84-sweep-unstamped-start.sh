# Timing sweep row (sweep/, see 80-timing-sweep.sh) of a cut capture whose
# first video picture carries no time stamp, made apart from that recipe so
# that it can be remade quickly.
#
#   mpeg2_unstampedcut.mpg  MPEG-2 (2 B), DVD-style PS, QCIF testsrc2
#                           scrolled, 25 Hz, GOP 12, coarse quantiser: a 2 s
#                           file cut by '-ss 0.48 -c copy' on a picture
#                           time. The I picture it starts with begins in a
#                           pack the picture before it stamped (ffprobe: the
#                           first video packet has no pts); FFmpeg drops the
#                           two leading B pictures after it and shows the I
#                           picture at the next P picture's decoding time.
#
# Oracles: the sweep's (oracle_sweep).
mkdir -p sweep
cd sweep

$FF -f lavfi -i "testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007" -t 2 -pix_fmt yuv420p -c:v mpeg2video -bf 2 \
  -q:v 14 -g 12 $BX -f vob whole.tmp.mpg
$FF -ss 0.48 -i whole.tmp.mpg -c copy $BX -f vob mpeg2_unstampedcut.mpg
rm whole.tmp.mpg
oracle_sweep mpeg2_unstampedcut.mpg
