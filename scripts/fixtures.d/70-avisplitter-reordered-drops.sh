# Captures that dropped frames (every fifth one missing, an empty chunk in
# the file) coded with B pictures: MPEG-4 Part 2 tagged DX50 with one B
# picture between references and tagged XVID with two, MPEG-2 (mpg2) and
# x264 with two. The chunks follow the decoding stamps, so an empty chunk
# lies one picture late against the display. Oracles: the chunks
# (FILE.avipackets.csv, dts = chunk index), each picture's
# time as FFmpeg gives it, in display order (FILE.frametimes.csv:
# best_effort_timestamp in frames, empty for the last pictures, which
# leave the decoder when it is drained), streams and picture MD5s.
DROPS="testsrc2=size=320x240:rate=25,select='not(eq(mod(n\,5)\,2))'"
$FF -f lavfi -i "$DROPS" -t 2 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -vtag DX50 -bf 1 -g 25 -q:v 4 \
  $BX -f avi avi_drops_dx50_bf1.avi
$FF -f lavfi -i "$DROPS" -t 2 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -vtag XVID -bf 2 -g 25 -q:v 4 \
  $BX -f avi avi_drops_xvid_bf2.avi
$FF -f lavfi -i "$DROPS" -t 2 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg2video -vtag mpg2 -bf 2 -g 25 -q:v 4 \
  $BX -f avi avi_drops_mpg2_bf2.avi
$FF -f lavfi -i "$DROPS" -t 2 -fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -bf 2 -g 25 -sc_threshold 0 \
  $BX -f avi avi_drops_h264_bf2.avi
for f in avi_drops_dx50_bf1.avi avi_drops_xvid_bf2.avi avi_drops_mpg2_bf2.avi avi_drops_h264_bf2.avi; do
  probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags "$f" >"$f.avipackets.csv"
  probe_csv frame pict_type,best_effort_timestamp "$f" -select_streams v >"$f.frametimes.csv"
  oracle_streams "$f"
  oracle_framemd5 "$f"
done
