# Pictures the outside MPEG-1/2 and H.264 decoders must deliver: the MD5 of
# every picture as FFmpeg decodes it (one thread, bit-exact, simple IDCT),
# converted to what the decoders deliver. 4:2:0 and 4:4:4 streams are
# delivered as YV12 (compared as yuv420p); 4:2:2 streams as UYVY, so they
# get FILE.uyvy422.framemd5 as well.

video_oracles() { oracle_packets "$1"; oracle_streams "$1"; oracle_frames "$1"; }

# Open GOPs in a transport stream, for frame seeking: MPEG-2 GOPs are open
# unless asked otherwise (B pictures after each I refer back to the GOP
# before); x264 with four seconds at keyint 50 codes a non-IDR I with
# leading B pictures.
$FF $V -t 2 -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -b:v 1M $BX -f mpegts ts_mpeg2_open_gop.ts
$FF $V -t 4 -pix_fmt yuv420p -c:v libx264 -crf 35 -x264-params keyint=50:open-gop=1:scenecut=0 $BX \
  -f mpegts ts_h264_open_gop.ts
for f in ts_mpeg2_open_gop.ts ts_h264_open_gop.ts; do
  video_oracles $f
done

for f in ves_mpeg1.m1v ves_mpeg2.m2v ves_mpeg2_interlaced.m2v ves_mpeg2_closed_gop.m2v ves_mpeg2_422.m2v \
         es_h264.264 es_h264_444.264 es_h264_high422.264 es_h264_open_gop.264 es_h264_pyramid.264 \
         es_h264_interlaced.264 mp4_h264_aac.mp4 ts_mpeg2_mp2.ts ts_h264_aac.ts \
         ts_mpeg2_open_gop.ts ts_h264_open_gop.ts; do
  oracle_framemd5 $f yuv420p
done
for f in ves_mpeg2_422.m2v es_h264_high422.264; do
  oracle_framemd5 $f uyvy422
  mv $f.framemd5 $f.uyvy422.framemd5
  oracle_framemd5 $f yuv420p
done
