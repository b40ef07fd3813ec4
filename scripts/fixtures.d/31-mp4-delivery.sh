# What the MP4 demultiplexer's sample delivery must put out, made by FFmpeg
# from the files of 30-mp4.sh (runs after it, in testdata/mp4demux/):
#   FILE.vN.h264  H.264 track N in start-code form (h264_mp4toannexb)
#   FILE.vN.m4v   MPEG-4 Visual track N with its configuration before each
#                 sync sample (dump_extra)
#   FILE.vN.h263  H.263 track N as stored
#   FILE.aN.adts  AAC track N with an ADTS header before each frame
# N counts the tracks of one kind (video or audio) from 0.
cd mp4demux
h264() { $FF -i "$1" -map "0:v:$2" -c copy -bsf:v h264_mp4toannexb $BX -f h264 "$1.v$2.h264"; }
m4v() { $FF -i "$1" -map "0:v:$2" -c copy -bsf:v dump_extra $BX -f m4v "$1.v$2.m4v"; }
adts() { $FF -i "$1" -map "0:a:$2" -c copy $BX -f adts "$1.a$2.adts"; }

for f in h264_aac.mp4 version1.mp4 h264_interlaced.mp4 h264_sar43.mp4 hint.mp4 psp.mp4 h264_ac3.mp4 h264_text.mp4 \
         h264_mp3.mp4 h264_444.mp4; do
  h264 "$f" 0
done
for f in mpeg4_mp2.mp4 mpeg4_twos.mov mpeg4_aac.mov xvid.mp4; do
  m4v "$f" 0
done
m4v two_video.mp4 0
m4v two_video.mp4 1
$FF -i h263_aac.3gp -map 0:v:0 -c copy $BX -f h263 h263_aac.3gp.v0.h263
for f in h264_aac.mp4 h263_aac.3gp mpeg4_aac.mov hint.mp4 psp.mp4; do
  adts "$f" 0
done
