# AVI captures whose decoder holds a picture back, with dropped frames:
#
# - MPEG-2 without B pictures (no low delay, so a decoder holds one picture
#   back and the chunks run one picture behind the display): tagged mpg2
#   at 29.97 with the second and the 41st frame dropped (the encoder's
#   first stamp leaves an empty chunk after the first picture), and MPG2
#   at 25 with every tenth dropped.
# - libxvid's packed bitstream with two B-VOPs and every fourth frame
#   dropped (it ends on a reference packed with a B-VOP and one more B-VOP,
#   no placeholder after them), and with one B-VOP and runs of two dropped.
# - libxvid's packed bitstream without drops that ends on a reference
#   packed with a B-VOP and the B-VOP after it ("PB, B"), no placeholder.
#   FFmpeg leaves one B-VOP of that end out.
#
# Oracles as in 70-avisplitter-reordered-drops.sh: FILE.avipackets.csv (no
# empty chunk; dts = chunk index), FILE.frametimes.csv (pict_type and
# best_effort_timestamp in frames, in display order, empty for the
# pictures drained at the end), FILE.streams.csv, FILE.framemd5.

SMALL="size=176x144"
$FF -f lavfi -i "testsrc2=$SMALL:rate=30000/1001,select='not(eq(n\,1)+eq(n\,40))'" -t 2 -fps_mode passthrough \
  -pix_fmt yuv420p -c:v mpeg2video -vtag mpg2 -bf 0 -g 15 -q:v 4 $BX -f avi avi_drops_mpg2_bf0.avi
$FF -f lavfi -i "testsrc2=$SMALL:rate=25,select='not(eq(mod(n\,10)\,5))'" -t 2 -fps_mode passthrough \
  -pix_fmt yuv420p -c:v mpeg2video -vtag MPG2 -bf 0 -g 12 -q:v 4 $BX -f avi avi_drops_MPG2_bf0.avi
$FF -f lavfi -i "testsrc2=$SMALL:rate=25,select='not(eq(mod(n\,4)\,2))'" -t 3 -fps_mode passthrough \
  -pix_fmt yuv420p -c:v libxvid -bf 2 -g 30 -q:v 4 $BX -f avi avi_drops_xvid_packed_bf2.avi
$FF -f lavfi -i "testsrc2=$SMALL:rate=30000/1001,select='not(between(mod(n\,10)\,4\,5))'" -t 2 -fps_mode passthrough \
  -pix_fmt yuv420p -c:v libxvid -bf 1 -g 30 -q:v 4 $BX -f avi avi_drops_xvid_packed_bf1.avi
$FF -f lavfi -i "testsrc2=$SMALL:rate=30000/1001" -frames:v 41 -pix_fmt yuv420p -c:v libxvid -bf 2 -g 300 -q:v 4 \
  $BX -f avi avi_xvid_packed_held_b.avi

for f in avi_drops_mpg2_bf0.avi avi_drops_MPG2_bf0.avi avi_drops_xvid_packed_bf2.avi avi_drops_xvid_packed_bf1.avi \
  avi_xvid_packed_held_b.avi; do
  probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags "$f" >"$f.avipackets.csv"
  probe_csv frame pict_type,best_effort_timestamp "$f" -select_streams v >"$f.frametimes.csv"
  oracle_streams "$f"
  oracle_framemd5 "$f"
done
