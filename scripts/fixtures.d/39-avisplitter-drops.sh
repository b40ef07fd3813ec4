# More AVI files for the AVI splitter: a capture that dropped frames (every
# fifth one missing, each left as an empty chunk in its time slot; MPEG-4
# Part 2 tagged XVID without B pictures, 16-bit PCM), and MPEG-2 video in
# AVI (FourCC mpg2, two B pictures between references). Oracles as in
# 39-avisplitter.sh: avipackets (FFmpeg lists no empty chunk; a picture's
# dts is its time slot), frames, streams, framemd5.
$FF -f lavfi -i "testsrc2=size=352x288:rate=25,select='not(eq(mod(n\,5)\,2))'" $A -t 1.2 -fps_mode passthrough \
  -pix_fmt yuv420p -c:v mpeg4 -vtag XVID -bf 0 -q:v 4 -c:a pcm_s16le $BX -f avi avi_xvid_dropped.avi
$FF $V -t 1 -pix_fmt yuv420p -c:v mpeg2video -bf 2 -g 12 $BX -f avi avi_mpeg2.avi
for f in avi_xvid_dropped.avi avi_mpeg2.avi; do
  probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags "$f" >"$f.avipackets.csv"
  oracle_frames "$f"
  oracle_streams "$f"
  oracle_framemd5 "$f"
done
