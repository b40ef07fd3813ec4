# Pictures of every kind Pelisk lists, each typed and numbered as FFmpeg
# shows them (QCIF, 25 pictures a second):
#
# - AVI captures that dropped frames (an empty chunk each) without B
#   pictures: the second frame dropped, MPEG-4 Part 2 tagged DX50 and
#   MPEG-2 (mpg2); every third frame dropped, MPEG-4 Part 2 tagged XVID.
#   With two B pictures (DX50), the second frame dropped.
# - libxvid's packed bitstream with two B-VOPs and a group of 12 pictures:
#   each P- and I-VOP packed with the B-VOP shown before it, a not-coded
#   VOP (flagged key after an I-VOP) holding the place the reference is
#   shown at. 51 frames, so that it ends with the placeholder of an I-VOP
#   (FFmpeg shows every coded picture).
# - libxvid with global motion compensation and one B-VOP, as an elementary
#   stream and in MP4 (S-VOPs, unpacked in MP4).
#
# Oracles: the chunks of the AVI files (FILE.avipackets.csv, dts = chunk
# index), FFmpeg's picture types in display order (FILE.frames.csv) and
# picture MD5s.
QCIF="testsrc2=size=176x144:rate=25"
$FF -f lavfi -i "$QCIF,select='not(eq(n\,1))'" -t 1 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -vtag DX50 \
  -bf 0 -g 25 -q:v 4 $BX -f avi avi_drop2_dx50.avi
$FF -f lavfi -i "$QCIF,select='not(eq(n\,1))'" -t 1 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg2video \
  -vtag mpg2 -bf 0 -g 25 -q:v 4 $BX -f avi avi_drop2_mpg2.avi
$FF -f lavfi -i "$QCIF,select='not(eq(mod(n\,3)\,1))'" -t 1 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 \
  -vtag XVID -bf 0 -g 25 -q:v 4 $BX -f avi avi_drop3rd_xvid.avi
$FF -f lavfi -i "$QCIF,select='not(eq(n\,1))'" -t 1 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -vtag DX50 \
  -bf 2 -g 25 -q:v 4 $BX -f avi avi_drop2_dx50_bf2.avi
$FF -f lavfi -i "$QCIF,scroll=h=0.013:v=0.007" -frames:v 51 -pix_fmt yuv420p -c:v libxvid -bf 2 -g 12 -q:v 4 $BX \
  -f avi avi_xvid_packed_g12.avi
GMCSRC="testsrc2=size=176x144:rate=25,scroll=h=0.01:v=0.005"
$FF -f lavfi -i "$GMCSRC" -frames:v 25 -pix_fmt yuv420p -c:v libxvid -gmc 1 -bf 1 -g 300 -qscale:v 8 $BX \
  -f m4v xvid_gmc_bf1.m4v
$FF -f lavfi -i "$GMCSRC" -frames:v 25 -pix_fmt yuv420p -c:v libxvid -gmc 1 -bf 1 -g 300 -qscale:v 8 $BX \
  -f mp4 xvid_gmc_bf1.mp4

for f in avi_drop2_dx50.avi avi_drop2_mpg2.avi avi_drop3rd_xvid.avi avi_drop2_dx50_bf2.avi avi_xvid_packed_g12.avi; do
  probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags "$f" -select_streams v >"$f.avipackets.csv"
done
for f in avi_drop2_dx50.avi avi_drop2_mpg2.avi avi_drop3rd_xvid.avi avi_drop2_dx50_bf2.avi avi_xvid_packed_g12.avi \
  xvid_gmc_bf1.m4v xvid_gmc_bf1.mp4; do
  oracle_frames "$f"
  oracle_framemd5 "$f" yuv420p
done
