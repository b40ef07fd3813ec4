# A capture with periodic intra refresh (x264's intra-refresh: no intra
# picture after the first) cut at 40 % of its bytes, on a packet boundary:
# it holds no intra picture, and FFmpeg shows nothing until the parameter
# sets repeat with the next recovery point, 27 pictures (1.08 s) after the
# first one shown in display order.
$FF -f lavfi -i "testsrc=size=176x144:rate=25:d=4" -pix_fmt yuv420p -c:v libx264 \
  -x264-params intra-refresh=1:keyint=25 $BX -f mpegts refresh_full.ts
size=$(stat -c %s refresh_full.ts)
tail -c +$((size * 2 / 5 / 188 * 188 + 1)) refresh_full.ts >cut_ts_h264_refresh.ts
rm refresh_full.ts
f=cut_ts_h264_refresh.ts
oracle_packets $f
oracle_frames $f
oracle_framemd5 $f yuv420p
