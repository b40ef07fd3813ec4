# libxvid's packed bitstream (each B-VOP packed with the P- or I-VOP after
# it, a not-coded VOP holding the place where that reference is shown):
#
# - as an elementary stream and in a transport stream, one B-VOP between
#   references, 24 pictures in groups of 10: the demultiplexer cuts the
#   stream at VOP starts, so the not-coded VOP shares the sample of the
#   B-VOP before it, not one of its own.
# - in AVI with one and with two B-VOPs: the I-VOP's chunk is followed by
#   one empty chunk per B-VOP (the encoder's delay, no dropped frame), then
#   each P-VOP packed with the first B-VOP before it; FFmpeg shows the
#   I-VOP as picture 0 and every later chunk as one picture. The file with
#   two B-VOPs is 22 frames long, so that it ends with a placeholder.

XVIDSRC="-f lavfi -i testsrc2=size=176x144:rate=25"
XVID="-pix_fmt yuv420p -c:v libxvid -g 10 -q:v 4"

$FF $XVIDSRC -frames:v 24 $XVID -bf 1 $BX -f m4v xvid_packed_bf1.m4v
$FF $XVIDSRC -frames:v 24 $XVID -bf 1 $BX -f mpegts xvid_packed_bf1.ts
$FF $XVIDSRC -frames:v 24 $XVID -bf 1 $BX -f avi xvid_packed_bf1.avi
$FF $XVIDSRC -frames:v 22 $XVID -bf 2 $BX -f avi xvid_packed_bf2.avi

for f in xvid_packed_bf1.m4v xvid_packed_bf1.ts xvid_packed_bf1.avi xvid_packed_bf2.avi; do
  oracle_packets $f
  oracle_frames $f
  oracle_framemd5 $f yuv420p
done
for f in xvid_packed_bf1.avi xvid_packed_bf2.avi; do
  probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags $f -select_streams v >$f.avipackets.csv
done
