# ISO media files for the MP4 demultiplexer's box library and sample index
# (mp4demux/). Runs in testdata/ (see scripts/make-fixtures). 320×240 (or
# smaller) testsrc, 1–2 s each. Every file gets the packets, streams and
# frames oracles; two shared oracles cover the whole set:
#   mp4demux/boxes.txt   FFmpeg's box walk (`ffprobe -v trace`), one block per file
#   mp4demux/config.csv  sample aspect ratio and extradata of every stream
mkdir -p mp4demux
cd mp4demux
SRC="-f lavfi -i testsrc=size=320x240:rate=25"
TONE="-f lavfi -i sine=frequency=1000:sample_rate=48000"
P420="-pix_fmt yuv420p"

# H.264 with B pictures (ctts, stss, edts) + AAC, an 'iods', the movie box at the end.
$FF $SRC $TONE -t 2 $P420 -c:v libx264 -bf 2 -g 12 -c:a aac -b:a 96k -skip_iods 0 $BX h264_aac.mp4
# MPEG-4 Part 2 with B-VOPs + MP2 (constant sample size), the movie box first.
$FF -f lavfi -i testsrc=size=352x288:rate=25 $TONE -t 2 $P420 -c:v mpeg4 -bf 2 -g 12 -c:a mp2 -b:a 192k \
  -movflags +faststart $BX mpeg4_mp2.mp4
# 3GP: H.263 ('s263' + 'd263'), AAC mono 16 kHz.
$FF -f lavfi -i testsrc=size=176x144:rate=15 -f lavfi -i sine=sample_rate=16000 -t 2 $P420 -c:v h263 -c:a aac -ac 1 \
  $BX h263_aac.3gp
# Version-1 'mvhd', 'tkhd', 'mdhd' and 'elst': durations above 2^32 ticks.
$FF -f lavfi -i testsrc=size=160x120:rate=25 -t 5 $P420 -c:v libx264 -movie_timescale 1000000000 \
  -video_track_timescale 1000000000 $BX version1.mp4
# Interlaced H.264 (frame_mbs_only_flag 0, cropping in 4-line units), SAR 16:11.
$FF -f lavfi -i testsrc=size=320x180:rate=25 -t 1 $P420 -vf setsar=16/11 -c:v libx264 -flags +ildct+ilme $BX \
  h264_interlaced.mp4
# No B pictures (pic_order_cnt_type 2) and SAR 4:3: aspect_ratio_idc 14.
$FF -f lavfi -i testsrc=size=320x180:rate=25 -t 1 $P420 -vf setsar=4/3 -c:v libx264 -bf 0 $BX h264_sar43.mp4
# RTP hint tracks ('tref' with 'hint', 'hmhd').
$FF -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine -t 1 $P420 -c:v libx264 -c:a aac -movflags +rtphint \
  $BX hint.mp4
# PSP: a top-level 'uuid' box and one in each 'trak'.
$FF -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine -t 1 $P420 -c:v libx264 -c:a aac -f psp $BX psp.mp4
# AC-3 ('ac-3' + 'dac3') beside H.264.
$FF -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine -t 1 $P420 -c:v libx264 -c:a ac3 $BX h264_ac3.mp4
# A timed-text track ('tx3g', 'nmhd') beside H.264.
printf '1\n00:00:00,000 --> 00:00:00,500\nhello\n\n' >subtitle.srt
$FF -f lavfi -i testsrc=size=160x120:rate=25 -i subtitle.srt -t 1 $P420 -c:v libx264 -c:s mov_text $BX h264_text.mp4
rm subtitle.srt
# QuickTime: 'wide', 'hdlr' in 'minf', big-endian PCM ('twos' + 'chan', 4-byte samples).
$FF -f lavfi -i testsrc=size=352x288:rate=25 $TONE -t 1 $P420 -c:v mpeg4 -c:a pcm_s16be -ac 2 $BX mpeg4_twos.mov
# QuickTime AAC: a version-1 'mp4a' entry with 'wave' holding the 'esds'.
$FF -f lavfi -i testsrc=size=352x288:rate=25 $TONE -t 1 $P420 -c:v mpeg4 -c:a aac -ac 2 $BX mpeg4_aac.mov
# Fragmented: an empty 'moov' ('stsz' sample count 0) and 'moof' boxes.
$FF -f lavfi -i testsrc=size=160x120:rate=25 -t 2 $P420 -c:v libx264 -g 25 -movflags frag_keyframe+empty_moov $BX \
  fragmented.mp4
# MP3 (object type 0x6B, no decoder-specific information).
$FF -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=sample_rate=44100 -t 1 $P420 -c:v libx264 \
  -c:a libmp3lame $BX h264_mp3.mp4
# Two video tracks of different sizes.
$FF -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i testsrc2=size=352x288:rate=25 -t 1 -map 0:v -map 1:v \
  $P420 -c:v mpeg4 $BX two_video.mp4
# High 4:4:4 Predictive (profile_idc 244): libx264 on the RGB source.
$FF -f lavfi -i testsrc=size=320x240:rate=25 -t 1 -c:v libx264 $BX h264_444.mp4
# Xvid in MP4 with B-VOPs.
$FF -f lavfi -i testsrc=size=352x288:rate=25 -t 1 $P420 -c:v libxvid -bf 2 $BX xvid.mp4
# A time scale of 2*10^9 at 30000/1001 pictures a second: the frame durations
# are 66,733,333 or 66,733,334 units, and the first composition offset is one
# unit short of two of them.
$FF -f lavfi -i testsrc=size=160x120:rate=30000/1001 -t 1 $P420 -c:v libx264 -bf 2 -g 15 \
  -video_track_timescale 2000000000 $BX h264_timescale2e9.mp4
# HEVC ('hev1') beside H.264: a video track that gets no pin.
$FF -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i testsrc2=size=160x120:rate=25 -t 1 -map 0:v -map 1:v \
  $P420 -c:v:0 libx264 -bf 2 -g 12 -c:v:1 libx265 -x265-params pools=none:frame-threads=1:info=0:log-level=none $BX \
  h264_hevc.mp4

: >boxes.txt
echo "file,index,sample_aspect_ratio,extradata" >config.csv
for f in h264_aac.mp4 mpeg4_mp2.mp4 h263_aac.3gp version1.mp4 h264_interlaced.mp4 h264_sar43.mp4 hint.mp4 psp.mp4 \
         h264_ac3.mp4 h264_text.mp4 mpeg4_twos.mov mpeg4_aac.mov fragmented.mp4 h264_mp3.mp4 two_video.mp4 \
         h264_444.mp4 xvid.mp4 h264_timescale2e9.mp4 h264_hevc.mp4; do
  oracle_packets "$f"
  oracle_streams "$f"
  oracle_frames "$f"
  # type, parent, size, the offset after the header within the parent's
  # payload, the parent's payload size.
  echo "# $f" >>boxes.txt
  ffprobe -v trace "$f" 2>&1 | sed -n "s/^\[[^]]*\] type:'\(....\)' parent:'\(....\)' sz: \([0-9]*\) \([0-9]*\) \([0-9]*\)$/\1,\2,\3,\4,\5/p" \
    >>boxes.txt
  # Extradata as one hex string (from the hex dump of -show_data).
  ffprobe -v error -show_entries stream=index,sample_aspect_ratio,extradata -show_data -of flat "$f" |
    awk -v file="$f" '
      function flush() { if (index_ != "") print file "," index_ "," sar "," hex; index_ = ""; sar = ""; hex = "" }
      /^streams\.stream\.[0-9]+\.index=/ { flush(); index_ = substr($0, index($0, "=") + 1) }
      /^streams\.stream\.[0-9]+\.sample_aspect_ratio=/ { sar = substr($0, index($0, "=") + 1); gsub(/"/, "", sar) }
      /^streams\.stream\.[0-9]+\.extradata=/ {
        n = split(substr($0, index($0, "=") + 1), part, /\\n/)
        for (i = 1; i <= n; i++) if (part[i] ~ /^[0-9a-f]+: /) { h = substr(part[i], 11, 39); gsub(/ /, "", h); hex = hex h }
      }
      END { flush() }' >>config.csv
done
