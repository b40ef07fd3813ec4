# libxvid with global motion compensation, quarter-sample vectors and two B
# pictures in AVI: a packed bitstream of S-VOPs, each with a B-VOP in its
# chunk and a six-byte not-coded S-VOP after the next B-VOP. Oracles: the
# chunks (FILE.avipackets.csv, dts = chunk index) and FFmpeg's
# picture types (FILE.frames.csv).
$FF -f lavfi -i "testsrc2=size=176x144:rate=25,scroll=h=0.01:v=0.005" -frames:v 30 -pix_fmt yuv420p \
  -c:v libxvid -gmc 1 -flags +qpel -bf 2 -g 300 -qscale:v 8 $BX -f avi avi_xvid_gmc_bf2.avi
probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags avi_xvid_gmc_bf2.avi >avi_xvid_gmc_bf2.avi.avipackets.csv
oracle_frames avi_xvid_gmc_bf2.avi
