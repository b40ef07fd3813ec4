# Captures as a recorder started mid-programme, `tail -c` or a split leaves
# them: fixtures of recipe 36 cut at an arbitrary byte inside a group of
# pictures, before its first intra picture (and, for H.264, before its
# first parameter sets). FFmpeg decodes from the first intra picture on:
# FILE.framemd5 holds the pictures it shows from there. Run after
# 36-outside-decoders.sh, whose streams these are cut from.

tail -c +100001 ts_mpeg2_open_gop.ts >cut_ts_mpeg2.ts
tail -c +100001 ps_mp2.vob >cut_ps_mp2.vob
tail -c +10001 es_h264_open_gop.264 >cut_es_h264.264
tail -c +20001 ts_h264_open_gop.ts >cut_ts_h264.ts
for f in cut_ts_mpeg2.ts cut_ps_mp2.vob cut_es_h264.264 cut_ts_h264.ts; do
  oracle_packets $f
  oracle_framemd5 $f yuv420p
done

# Scene cuts: x264 codes the first picture of a new scene as an I picture
# that is not IDR, without parameter sets or a recovery point, when it
# comes sooner than min-keyint after the last IDR picture. Four 2-second
# scenes: the IDR picture at 0, non-IDR I pictures at 50 and 150 (coding and
# display order, from 0).
scenes() {
  $FF -f lavfi -i "testsrc2=size=352x288:rate=25:d=2" -f lavfi -i "mandelbrot=size=352x288:rate=25,trim=duration=2" \
    -f lavfi -i "smptebars=size=352x288:rate=25:d=2" -f lavfi -i "testsrc=size=352x288:rate=25:d=2" \
    -filter_complex "[0][1][2][3]concat=n=4,format=yuv420p" -c:v libx264 -crf 35 \
    -x264-params keyint=400:min-keyint=201 $BX "$@"
}
scenes -f h264 es_h264_scenecut.264
scenes -f mpegts ts_h264_scenecut.ts
for f in es_h264_scenecut.264 ts_h264_scenecut.ts; do
  oracle_packets $f
  oracle_streams $f
  oracle_frames $f
  oracle_framemd5 $f yuv420p
done
