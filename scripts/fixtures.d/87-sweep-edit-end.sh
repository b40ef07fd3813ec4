# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for MP4 files whose
# last sample lies past the end of the track's edit, made apart from that
# recipe so that they can be remade quickly.
#
#   h264b2_jitterend.mp4  x264 with two B pictures at jittered times
#                         (N/25 + 13 ms·sin(1.3 N)) on a 1/30 s scale: the
#                         muxer's single edit ends exactly at the last
#                         sample's presentation time, so that sample, a P
#                         picture stored before the two B pictures shown
#                         ahead of it, lies outside the edit (ffprobe: 33
#                         packets, the last in time flagged discard; 32
#                         pictures)
#   h264nb_jitterend.mp4  the same without B pictures (the last sample,
#                         past the end, is also the last decoded)
#   mpeg4_jitterend.mp4   ffmpeg's MPEG-4 encoder with one B-VOP, on a 1/50 s
#                         scale: the P-VOP past the end is decoded before
#                         the B-VOP shown ahead of it
#
# Source, size and oracles as in the sweep: QCIF testsrc2 scrolled;
# FILE.default.framemd5, FILE.pictures.csv, FILE.packets.csv,
# FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007,settb=1/1000,setpts='(N/25+0.013*sin(N*1.3))/TB'"
X264="-c:v libx264 -crf 36 -sc_threshold 0 -g 12 -keyint_min 12"
$FF -f lavfi -i "$S" -t 1.3 -fps_mode passthrough -pix_fmt yuv420p $X264 -bf 2 -x264-params b-adapt=0:b-pyramid=none \
  -enc_time_base 1/30 -video_track_timescale 30 $BX h264b2_jitterend.mp4
$FF -f lavfi -i "$S" -t 1.3 -fps_mode passthrough -pix_fmt yuv420p $X264 -bf 0 -x264-params b-adapt=0 \
  -enc_time_base 1/50 -video_track_timescale 50 $BX h264nb_jitterend.mp4
$FF -f lavfi -i "$S" -t 1.3 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -bf 1 -q:v 20 -g 12 \
  -enc_time_base 1/50 -video_track_timescale 50 $BX mpeg4_jitterend.mp4

for f in h264b2_jitterend.mp4 h264nb_jitterend.mp4 mpeg4_jitterend.mp4; do
  oracle_sweep "$f"
done
