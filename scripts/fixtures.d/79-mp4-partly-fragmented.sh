# An MP4 file whose movie box holds the samples of its first fragment and
# whose movie fragments hold the rest (`-movflags +frag_keyframe` without
# an empty movie box), for what Dunmarrow plays of it and what the programs
# say (mp4demux/, runs in testdata/):
#   frag_keyframe.mp4   H.264 160x120, 4 s, an IDR picture every 25: 25 pictures in the movie box,
#                       3 movie fragments ('moof') of 25 after it
# Oracles: packets, streams and frames (FFmpeg reads all 100 pictures).
cd mp4demux
$FF -f lavfi -i testsrc2=size=160x120:rate=25 -t 4 -pix_fmt yuv420p -c:v libx264 \
  -x264-params keyint=25:scenecut=0 -movflags +frag_keyframe $BX frag_keyframe.mp4
oracle_packets frag_keyframe.mp4
oracle_streams frag_keyframe.mp4
oracle_frames frag_keyframe.mp4
