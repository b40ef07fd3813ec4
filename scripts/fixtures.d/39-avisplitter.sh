# The AVI splitter's fixtures: MPEG-4 Part 2 tagged XVID (as the MPEG-4
# decoder filter takes it) with one and with two B pictures between
# references, open GOPs of 12, with MP3 and with PCM audio. Oracles: every
# packet's stream, decoding time, size, position and key flag
# (FILE.avipackets.csv: an AVI stores no presentation times, so ffprobe has
# none for I and P pictures), the pictures in display order
# (FILE.frames.csv) and their MD5s (FILE.framemd5).

oracle_avi_packets() {
  probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags "$1" >"$1.avipackets.csv"
}

$FF $V $A -t 2 -pix_fmt yuv420p -c:v mpeg4 -vtag XVID -bf 1 -g 12 -c:a libmp3lame -b:a 64k $BX -f avi avi_xvid_bf1_mp3.avi
$FF $V $A -t 2 -pix_fmt yuv420p -c:v mpeg4 -vtag XVID -bf 2 -g 12 -ac 1 -c:a pcm_s16le $BX -f avi avi_xvid_bf2_pcm.avi
for f in avi_xvid_bf1_mp3.avi avi_xvid_bf2_pcm.avi; do
  oracle_avi_packets "$f"
  oracle_frames "$f"
  oracle_streams "$f"
  oracle_framemd5 "$f"
done

# Video whose samples carry no MPEG-4 VOP, so the splitter cannot tell
# their coding types: x264 with two B pictures and an IDR every 25 pictures
# (the decoder reorders the pictures, the times stay in decoding order),
# and MS MPEG-4 v3 (DIV3, no B pictures). And a packed bitstream: libxvid
# with two B pictures puts each B-VOP into the chunk of the reference after
# it and a not-coded VOP into the next chunk (its user data ends in 'p').
$FF $V -t 4 -pix_fmt yuv420p -c:v libx264 -bf 2 -g 25 -sc_threshold 0 $BX -f avi avi_h264_bf2.avi
$FF $V -t 4 -pix_fmt yuv420p -c:v msmpeg4 -vtag DIV3 -g 25 $BX -f avi avi_div3.avi
$FF $V -t 2.4 -pix_fmt yuv420p -c:v libxvid -bf 2 -g 12 $BX -f avi avi_xvid_packed.avi
for f in avi_h264_bf2.avi avi_div3.avi avi_xvid_packed.avi; do
  oracle_avi_packets "$f"
  oracle_frames "$f"
  oracle_streams "$f"
  oracle_framemd5 "$f"
done
