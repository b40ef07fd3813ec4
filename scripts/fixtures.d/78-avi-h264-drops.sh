# x264 captures in AVI that dropped frames (empty chunks), with every depth
# of B pictures: the chunks follow the decoding stamps, and the decoder
# shows each picture as many chunks late as it holds pictures back (none
# without B pictures, one with B pictures that are not referred to, two
# with a B pyramid). Oracles as for recipe 70-avisplitter-reordered-drops:
# the chunks, FFmpeg's time of each picture in display order (empty for
# the pictures drained at the end), streams and picture MD5s.
#
# - runs of three dropped (frames 4 to 6 of every ten), three B pictures in
#   a pyramid, 256x144 at 25;
# - one frame of every seven dropped, two B pictures in a pyramid, 176x144
#   at 29.97;
# - the second frame and one of every 25 after it dropped, an IDR picture
#   every 25 pictures, two B pictures in a pyramid, 160x120 at 25: the
#   empty chunks lie right after the IDR pictures' chunks (the frames
#   dropped before the later ones come late against the display), so each
#   IDR picture is shown a frame after its chunk's slot, where the last
#   picture before it is shown;
# - runs of two dropped (frames 3 and 4 of every nine), two B pictures no
#   picture refers to, 176x144 at 25;
# - the second frame and every eighth after it dropped, no B pictures,
#   160x120 at 29.97.
SRC="scroll=h=0.013:v=0.007"
X264="-fps_mode passthrough -pix_fmt yuv420p -c:v libx264 -g 25 -keyint_min 25 -sc_threshold 0"
$FF -f lavfi -i "testsrc2=size=256x144:rate=25,$SRC,select='not(between(mod(n\,10)\,4\,6))'" -t 1.6 \
  $X264 -bf 3 -x264-params b-pyramid=normal $BX -f avi avi_h264_bf3_runs.avi
$FF -f lavfi -i "testsrc2=size=176x144:rate=30000/1001,$SRC,select='not(eq(mod(n\,7)\,3))'" -t 2 \
  $X264 -bf 2 -x264-params b-pyramid=normal $BX -f avi avi_h264_bf2_sevenths.avi
$FF -f lavfi -i "testsrc2=size=160x120:rate=25,$SRC,select='not(eq(mod(n\,25)\,1))'" -t 2.4 \
  $X264 -bf 2 -x264-params b-pyramid=normal $BX -f avi avi_h264_idr_drops.avi
$FF -f lavfi -i "testsrc2=size=176x144:rate=25,$SRC,select='not(between(mod(n\,9)\,3\,4))'" -t 1.6 \
  $X264 -bf 2 -x264-params b-pyramid=none $BX -f avi avi_h264_bf2_flat_pairs.avi
$FF -f lavfi -i "testsrc2=size=160x120:rate=30000/1001,$SRC,select='not(eq(mod(n\,8)\,1))'" -t 1.6 \
  $X264 -bf 0 $BX -f avi avi_h264_bf0_eighths.avi
for f in avi_h264_bf3_runs.avi avi_h264_bf2_sevenths.avi avi_h264_idr_drops.avi avi_h264_bf2_flat_pairs.avi \
  avi_h264_bf0_eighths.avi; do
  probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags "$f" >"$f.avipackets.csv"
  probe_csv frame pict_type,best_effort_timestamp "$f" -select_streams v >"$f.frametimes.csv"
  oracle_streams "$f"
  oracle_framemd5 "$f"
done
