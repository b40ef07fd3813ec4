# MP4, QuickTime and 3GP files whose pictures are shown in another order
# than their sample times say (mp4demux/, runs in testdata/):
#   nocts_*     B pictures without composition offsets: AVIs copied into
#               MP4/MOV (`-c copy`) and libxvid written straight, so every
#               sample is stamped at its decoding time while a B picture is
#               shown before the reference decoded ahead of it
#   shared_*    two pictures presented at one time: a sample's 'stts' delta
#               set to 0 (with composition offsets and an edit list), and
#               jittered variable-rate times rounded to frames
# Oracles: packets, streams, frames, framemd5, and each picture's times in
# output order (FILE.shown.csv).
cd mp4demux
P420="-pix_fmt yuv420p"
SCROLL="testsrc2=size=352x288:rate=25,scroll=h=0.013:v=0.007"

# B pictures without composition offsets.
$FF -f lavfi -i "$SCROLL" -f lavfi -i sine=r=44100 -t 2 $P420 -c:v mpeg4 -vtag DX50 -bf 2 -g 25 -q:v 4 \
  -c:a libmp3lame $BX -f avi nocts.tmp.avi
$FF -i nocts.tmp.avi -c copy $BX nocts_mpeg4_bf2.mp4
$FF -f lavfi -i testsrc2=size=176x144:rate=25 -t 2 $P420 -c:v mpeg4 -vtag XVID -bf 1 -g 12 -q:v 4 $BX -f avi nocts.tmp.avi
$FF -i nocts.tmp.avi -c copy -tag:v mp4v $BX nocts_mpeg4_bf1.mov
$FF -f lavfi -i testsrc2=size=368x208:rate=30000/1001 -t 1.5 $P420 -c:v libxvid -bf 1 -q:v 4 $BX nocts_xvid_bf1.mp4
$FF -f lavfi -i testsrc2=size=176x144:rate=15 -t 2 $P420 -c:v libxvid -bf 2 -q:v 4 $BX nocts_xvid_bf2.3gp
$FF -f lavfi -i testsrc2=size=320x240:rate=25 -t 1.32 $P420 -c:v libxvid -bf 2 -q:v 4 $BX -f avi nocts.tmp.avi
$FF -i nocts.tmp.avi -c copy $BX nocts_xvid_packed_bf2.mp4
$FF -f lavfi -i "$SCROLL" -t 2 $P420 -c:v libx264 -bf 2 -g 25 $BX -f avi nocts.tmp.avi
$FF -i nocts.tmp.avi -c copy $BX nocts_h264_bf2.mp4
$FF -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 $P420 -c:v libx264 -bf 3 -g 50 -x264-params b-pyramid=normal \
  $BX -f avi nocts.tmp.avi
$FF -i nocts.tmp.avi -c copy $BX nocts_h264_pyramid.mov
rm nocts.tmp.avi

# Pictures that share a time.
$FF -f lavfi -i testsrc2=size=320x180:rate=25 -t 3 $P420 -c:v mpeg4 -bf 1 -g 25 -q:v 4 $BX shared_mpeg4_bf1.mov
zero_deltas shared_mpeg4_bf1.mov 10
$FF -f lavfi -i testsrc2=size=176x144:rate=25 -t 2 $P420 -c:v libx264 -bf 2 -g 25 $BX shared_h264_bf2.mp4
zero_deltas shared_h264_bf2.mp4 10,31
JITTER="setpts='(N/30+0.004*sin(N*1.7))/TB'"
$FF -f lavfi -i "testsrc2=size=320x240:rate=30,$JITTER" -t 2 -fps_mode passthrough $P420 -c:v libx264 -bf 2 \
  -video_track_timescale 90000 $BX shared_jitter_h264.mp4
$FF -f lavfi -i "testsrc2=size=176x144:rate=30,$JITTER" -t 2 -fps_mode passthrough $P420 -c:v libx264 -bf 3 \
  -video_track_timescale 90000 $BX shared_jitter_h264_bf3.3gp

for f in nocts_mpeg4_bf2.mp4 nocts_mpeg4_bf1.mov nocts_xvid_bf1.mp4 nocts_xvid_bf2.3gp nocts_xvid_packed_bf2.mp4 \
  nocts_h264_bf2.mp4 nocts_h264_pyramid.mov shared_mpeg4_bf1.mov shared_h264_bf2.mp4 shared_jitter_h264.mp4 \
  shared_jitter_h264_bf3.3gp; do
  oracle_packets "$f"
  oracle_streams "$f"
  oracle_frames "$f"
  oracle_shown "$f"
  oracle_framemd5 "$f"
done
