# The base fixture set: one small stream for every container and codec FFmpeg
# writes that the suite reads, plus files the suite must refuse. Runs in
# testdata/ (see scripts/make-fixtures for the contract). Tests code against
# these names; list a new file in testdata/README.md.

audio_oracles() { oracle_packets "$1"; oracle_streams "$1"; }
video_oracles() { oracle_packets "$1"; oracle_streams "$1"; oracle_frames "$1"; }

# Every video encode but the 4:2:2 ones is 4:2:0, 25 pictures/s, GOP 12 with two B pictures.
P420="-pix_fmt yuv420p"
GOP="-g 12 -bf 2"

# MPEG-1/2 video elementary streams
$FF $V -t 2 $P420 -c:v mpeg2video $GOP $BX -f mpeg2video ves_mpeg2.m2v
# Interlaced frame pictures: progressive_frame 0, top_field_first 1, field DCT and field motion.
$FF $V -t 2 $P420 -c:v mpeg2video $GOP -flags +ilme+ildct -top 1 $BX -f mpeg2video ves_mpeg2_interlaced.m2v
# 4:2:2 profile at main level (profile_and_level_indication 0x85).
$FF $V -t 2 -pix_fmt yuv422p -c:v mpeg2video $GOP $BX -f mpeg2video ves_mpeg2_422.m2v
# load_intra_quantiser_matrix and load_non_intra_quantiser_matrix set in every sequence header.
$FF $V -t 2 $P420 -c:v mpeg2video $GOP -intra_matrix "$(seq -s, 8 71)" -inter_matrix "$(seq -s, 16 79)" \
  $BX -f mpeg2video ves_mpeg2_matrices.m2v
$FF $V -t 2 $P420 -c:v mpeg1video $GOP $BX -f mpeg1video ves_mpeg1.m1v
for f in ves_mpeg2.m2v ves_mpeg2_interlaced.m2v ves_mpeg2_422.m2v ves_mpeg2_matrices.m2v; do
  video_oracles $f
  oracle_trace $f
done
video_oracles ves_mpeg1.m1v  # trace_headers does not read MPEG-1 video

# MPEG-1 system stream and MPEG-2 program streams
$FF $V $A -t 2 $P420 -c:v mpeg1video $GOP -c:a mp2 $BX -f mpeg sys_mpeg1.mpg
$FF $V $A -t 2 $P420 -c:v mpeg2video $GOP -c:a mp2 $BX -f vob ps_mp2.vob
# AC-3 in private stream 1, sub-stream 0x80.
$FF $V $A -t 2 $P420 -c:v mpeg2video $GOP -c:a ac3 $BX -f vob ps_ac3.vob
# DVD LPCM in private stream 1, sub-stream 0xA0; the dvd muxer adds navigation packs (private stream 2).
$FF $V $A -t 2 $P420 -c:v mpeg2video $GOP -c:a pcm_s16be $BX -f dvd ps_lpcm.vob
# The same picture sequence coded twice: video streams 0xE0 and 0xE1.
$FF $V -t 2 -map 0:v -map 0:v $P420 -c:v mpeg2video $GOP $BX -f vob ps_two_video.mpg
for f in sys_mpeg1.mpg ps_mp2.vob ps_ac3.vob ps_lpcm.vob ps_two_video.mpg; do video_oracles $f; done

# Transport streams
$FF $V $A -t 2 $P420 -c:v mpeg2video $GOP -c:a mp2 $BX -f mpegts ts_mpeg2_mp2.ts
$FF $V $A -t 2 $P420 -c:v libx264 $GOP -c:a aac $BX -f mpegts ts_h264_aac.ts
# Four slices per picture; NAL HRD with buffering-period and picture-timing SEI.
$FF $V $A -t 2 $P420 -c:v libx264 $GOP -x264-params slices=4:nal-hrd=cbr -b:v 1M -maxrate 1M -bufsize 2M \
  -c:a aac $BX -f mpegts ts_h264_slices_hrd.ts
$FF $V $A -t 2 $P420 -c:v mpeg2video $GOP -c:a ac3 $BX -f mpegts ts_mpeg2_ac3.ts
# PCR only every 200 ms (the muxer's default is about 80 ms here).
$FF $V $A -t 3 $P420 -c:v mpeg2video $GOP -c:a mp2 $BX -f mpegts -pcr_period 200 ts_pcrgap.ts
# Programme 1 "A": MPEG-2 video + MP2; programme 2 "B": H.264 + AAC, from other sources.
$FF $V $A -f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 2 \
  -map 0:v -map 1:a -map 2:v -map 3:a $P420 $GOP -c:v:0 mpeg2video -c:v:1 libx264 -c:a:0 mp2 -c:a:1 aac \
  -program title=A:st=0:st=1 -program title=B:st=2:st=3 $BX -f mpegts ts_two_programs.ts
# 192-byte packets: a 4-byte arrival time stamp before each 188-byte packet.
$FF $V $A -t 2 $P420 -c:v libx264 $GOP -c:a ac3 $BX -f mpegts -mpegts_m2ts_mode 1 m2ts_h264_ac3.m2ts
# AC-3 as DVB signals it: stream_type 0x06 with an AC-3 descriptor instead of ATSC's 0x81.
$FF $V $A -t 2 $P420 -c:v mpeg2video $GOP -c:a ac3 $BX -f mpegts -mpegts_flags system_b ts_mpeg2_ac3_system_b.ts
# MPEG-4 Part 2 video in PES (stream_type 0x10).
$FF $V $A -t 2 $P420 -c:v mpeg4 $GOP -c:a aac $BX -f mpegts ts_mpeg4_aac.ts
# AES3 (SMPTE 302M) stereo PCM, 16 and 24 bits per sample: 1 s each, the payload is uncompressed.
$FF $V $A -t 1 $P420 -c:v mpeg2video $GOP -c:a s302m -ac 2 -strict -2 $BX -f mpegts ts_s302m.ts
$FF $V $A -t 1 $P420 -c:v mpeg2video $GOP -c:a s302m -ac 2 -sample_fmt s32 -strict -2 $BX -f mpegts ts_s302m_24.ts
for f in ts_mpeg2_mp2.ts ts_h264_aac.ts ts_h264_slices_hrd.ts ts_mpeg2_ac3.ts ts_pcrgap.ts \
         ts_two_programs.ts m2ts_h264_ac3.m2ts ts_mpeg2_ac3_system_b.ts ts_mpeg4_aac.ts ts_s302m.ts ts_s302m_24.ts; do
  video_oracles $f
done

# H.264 elementary streams
$FF $V -t 2 $P420 -c:v libx264 $GOP $BX -f h264 es_h264.264
# No B pictures: x264 then codes pic_order_cnt_type 2.
$FF $V -t 2 $P420 -c:v libx264 -g 12 -x264-params bframes=0 $BX -f h264 es_h264_poc2.264
$FF $V -t 2 $P420 -c:v libx264 $GOP -x264-params slices=8 $BX -f h264 es_h264_slices8.264
$FF $V -t 2 -pix_fmt yuv422p -c:v libx264 $GOP $BX -f h264 es_h264_high422.264
# x264 codes interlace as MBAFF (frame_mbs_only_flag 0, field_pic_flag 0); it cannot make field pictures.
$FF $V -t 2 $P420 -c:v libx264 $GOP -flags +ildct+ilme $BX -f h264 es_h264_interlaced.264
for f in es_h264.264 es_h264_poc2.264 es_h264_slices8.264 es_h264_high422.264 es_h264_interlaced.264; do
  video_oracles $f
  oracle_trace $f
done

# MPEG-4 Part 2 and H.263
$FF $V -t 2 $P420 -c:v mpeg4 $GOP $BX -f m4v es_mpeg4.m4v
# Quarter-sample motion and four vectors per macroblock. The encoder has no GMC:
# -gmc 1 is accepted but changes no bit, so sprite_enable stays 0.
$FF $V -t 2 $P420 -c:v mpeg4 $GOP -flags +qpel+mv4 $BX -f m4v es_mpeg4_qpel_gmc.m4v
$FF $V -t 2 $P420 -c:v mpeg4 $GOP -flags +ildct+ilme $BX -f m4v es_mpeg4_interlaced.m4v
# Data partitioning with a resync marker about every 1000 bytes.
$FF $V -t 2 $P420 -c:v mpeg4 $GOP -data_partitioning 1 -ps 1000 $BX -f m4v es_mpeg4_dp.m4v
$FF $V -t 2 $P420 -c:v h263 -s 352x288 $BX -f h263 es_h263.263
# H.263+ with PLUSPTYPE: unrestricted vectors, alternative inter VLC, OBMC, advanced intra coding.
$FF $V -t 2 $P420 -c:v h263p -umv 1 -aiv 1 -obmc 1 -flags +aic $BX -f h263 es_h263p.263
$FF $V $A -t 2 $P420 -c:v mpeg4 $GOP -c:a mp2 $BX -f avi avi_mpeg4.avi
$FF $V $A -t 2 $P420 -c:v mpeg4 $GOP -c:a aac $BX -f mp4 mp4_mpeg4_aac.mp4
$FF $V $A -t 2 $P420 -c:v libx264 $GOP -c:a aac $BX -f mp4 mp4_h264_aac.mp4
for f in es_mpeg4.m4v es_mpeg4_qpel_gmc.m4v es_mpeg4_interlaced.m4v es_mpeg4_dp.m4v es_h263.263 es_h263p.263 \
         avi_mpeg4.avi mp4_mpeg4_aac.mp4 mp4_h264_aac.mp4; do
  video_oracles $f
done

# Audio elementary streams (mono 1 kHz tone)
$FF $A -t 2 -c:a aac $BX -f adts a_aac.aac
$FF $A -t 2 -c:a ac3 $BX -f ac3 a_ac3.ac3
$FF $A -t 2 -c:a mp2 $BX -f mp2 a_mp2.mp2
# VBR layer III; the muxer writes an empty ID3v2 tag and a Xing frame first.
$FF $A -t 2 -c:a libmp3lame -q:a 2 $BX -f mp3 a_mp3.mp3
# MPEG-2 low sampling frequency layer II (ID bit 0): 24 kHz, 32 kbit/s.
$FF $A -t 2 -ar 24000 -c:a mp2 -b:a 32k $BX -f mp2 a_mp2_lowrate.mp2
for f in a_aac.aac a_ac3.ac3 a_mp2.mp2 a_mp3.mp3 a_mp2_lowrate.mp2; do audio_oracles $f; done

# Containers the analyser must refuse (0.2 s each). The Matroska file carries
# MPEG-2 video, so its payload is full of MPEG start codes.
$FF $V $A -t 0.2 $P420 -c:v mpeg4 -c:a mp2 $BX -f avi refuse.avi
$FF $V $A -t 0.2 $P420 -c:v mpeg2video -c:a mp2 $BX -f matroska refuse.mkv
$FF $V $A -t 0.2 $P420 -c:v libx264 -c:a aac $BX -f mp4 refuse.mp4
$FF $V $A -t 0.2 $P420 -c:v wmv2 -c:a wmav2 $BX -f asf refuse.asf
$FF $A -t 0.2 -c:a flac $BX -f ogg refuse.ogg
for f in refuse.avi refuse.mkv refuse.mp4 refuse.asf refuse.ogg; do oracle_streams $f; done

# 4 KiB of noise from a fixed-seed xorshift32 generator, and an empty file.
x=2463534242 noise=""
for ((i = 0; i < 4096; i++)); do
  x=$(((x ^ (x << 13)) & 0xFFFFFFFF))
  x=$((x ^ (x >> 17)))
  x=$(((x ^ (x << 5)) & 0xFFFFFFFF))
  printf -v byte '\\%03o' $((x >> 24))
  noise+=$byte
done
printf "$noise" >refuse_random.bin
: >refuse_empty.bin
