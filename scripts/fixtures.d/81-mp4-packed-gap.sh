# A packed libxvid AVI with one B picture between references copied into
# MP4 (mp4demux/, runs in testdata/): every B-VOP is packed behind its
# reference, so no sample holds a B picture of its own, and the empty chunk
# libxvid leaves after its first picture becomes a first sample lasting two
# frames. FFmpeg puts each picture out at the decoding time of the sample
# after its place (pkt_dts of FILE.shown.csv).
cd mp4demux
$FF -f lavfi -i testsrc2=size=176x144:rate=25 -t 0.8 -pix_fmt yuv420p -c:v libxvid -bf 1 -g 12 -q:v 8 -vtag XVID \
  $BX -f avi packed.tmp.avi
$FF -i packed.tmp.avi -c copy $BX nocts_xvid_packed_bf1.mp4
rm packed.tmp.avi
oracle_packets nocts_xvid_packed_bf1.mp4
oracle_shown nocts_xvid_packed_bf1.mp4
oracle_framemd5 nocts_xvid_packed_bf1.mp4
