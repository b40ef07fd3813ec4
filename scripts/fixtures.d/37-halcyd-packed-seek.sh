# libxvid's packed bitstream in AVI for seeks through the decoder filter:
# two B-VOPs between references, the first packed into the chunk of the
# P-VOP after it, the second alone in the next chunk, and a 6-byte
# not-coded VOP in the chunk after them holding the place where the P-VOP
# is shown; quarter samples, an empty chunk after the first. The second
# key picture is an I-VOP packed with the B-VOP before it (chunk 26,
# predicted from the P-VOP before the key picture too), its place held by
# a not-coded VOP in a chunk marked as key (27).

$FF -f lavfi -i "mandelbrot=s=480x360:r=25,scroll=h=0.02:v=0.004" -frames:v 30 -pix_fmt yuv420p -c:v libxvid -g 25 \
  -q:v 4 -bf 2 -flags +qpel $BX halcyd_xvid_packed_qpel.avi
probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags halcyd_xvid_packed_qpel.avi -select_streams v \
  >halcyd_xvid_packed_qpel.avi.avipackets.csv
oracle_framemd5 halcyd_xvid_packed_qpel.avi yuv420p
