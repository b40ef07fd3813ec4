# MP4 files as cameras, cutters and interrupted recordings leave them, for
# the MP4 demultiplexer's timing and refusals (mp4demux/, runs in testdata/):
#   edit_delay.mp4        the video delayed 0.3 s by a leading empty edit ('-itsoffset' on a stream copy)
#   edit_cut.mp4          both tracks cut 0.6 s in by their edits' media times ('-ss' on a stream copy
#                         keeps the pictures from the key picture on): the samples before are only decoded
#   cut_faststart.mp4     a movie-first file cut inside its media data (the first 60 % of its bytes);
#                         cut_faststart.mp4.whole.packets.csv lists the packets of the file before the cut
#   mpeg4_sizechange.mp4  MPEG-4 Visual whose picture size changes twice (176x144, 352x288, 128x96),
#                         each sync sample with its own layer header; mpeg4_sizechange.mp4.v0.m4v is
#                         the track as stored (-c copy -f m4v): what the delivery must put out
# Oracles: packets, streams, and for the playable ones frames and framemd5.
cd mp4demux
SRC="-f lavfi -i testsrc2=size=160x120:rate=25"
TONE="-f lavfi -i sine=frequency=1000:sample_rate=48000"
P420="-pix_fmt yuv420p"

$FF $SRC $TONE -t 1.6 $P420 -c:v libx264 -bf 2 -g 50 -c:a aac $BX edit_base.tmp.mp4
$FF -itsoffset 0.3 -i edit_base.tmp.mp4 -i edit_base.tmp.mp4 -map 0:v -map 1:a -c copy $BX edit_delay.mp4
$FF -ss 0.6 -i edit_base.tmp.mp4 -c copy $BX edit_cut.mp4
rm edit_base.tmp.mp4

$FF $SRC $TONE -t 1 $P420 -c:v libx264 -bf 2 -g 12 -c:a aac -movflags +faststart $BX cut_whole.tmp.mp4
probe_csv packet stream_index,codec_type,pts,dts,duration,size,pos,flags cut_whole.tmp.mp4 \
  >cut_faststart.mp4.whole.packets.csv
head -c $(($(stat -c %s cut_whole.tmp.mp4) * 6 / 10)) cut_whole.tmp.mp4 >cut_faststart.mp4
rm cut_whole.tmp.mp4

for size in 176x144 352x288 128x96; do
  $FF -f lavfi -i testsrc2=size=$size:rate=25 -frames:v 10 $P420 -c:v mpeg4 -q:v 4 -g 5 $BX -f m4v $size.tmp.m4v
done
cat 176x144.tmp.m4v 352x288.tmp.m4v 128x96.tmp.m4v >sizechange.tmp.m4v
$FF -r 25 -i sizechange.tmp.m4v -c copy $BX mpeg4_sizechange.mp4
rm ./*.tmp.m4v
$FF -i mpeg4_sizechange.mp4 -map 0:v:0 -c copy $BX -f m4v mpeg4_sizechange.mp4.v0.m4v

for f in edit_delay.mp4 edit_cut.mp4 mpeg4_sizechange.mp4; do
  oracle_packets "$f"
  oracle_streams "$f"
  oracle_frames "$f"
  oracle_framemd5 "$f"
done
# Each picture at its own size: without -autoscale 0 FFmpeg scales them all
# to the first picture's.
ffmpeg -hide_banner -loglevel error -nostdin -cpuflags 0 -threads 1 -flags +bitexact -idct simple \
  -i mpeg4_sizechange.mp4 -map 0:v:0 -fps_mode passthrough -autoscale 0 -f framemd5 - >mpeg4_sizechange.mp4.framemd5
oracle_packets cut_faststart.mp4
oracle_streams cut_faststart.mp4
