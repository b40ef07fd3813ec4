# A stream whose picture size changes: ten 352×288 pictures, then ten
# 176×144 ones, cut from two MPEG-4 Part 2 encodings. The second part
# starts with its own video object layer header, so a decoder meets the new
# size mid-stream. Runs in testdata/ (see scripts/make-fixtures).

$FF $V -t 0.4 -pix_fmt yuv420p -c:v mpeg4 -g 12 -bf 2 $BX -f m4v halcyd_size_a.tmp
$FF -f lavfi -i testsrc2=size=176x144:rate=25 -t 0.4 -pix_fmt yuv420p -c:v mpeg4 -g 12 -bf 2 $BX -f m4v halcyd_size_b.tmp
cat halcyd_size_a.tmp halcyd_size_b.tmp >es_mpeg4_sizechange.m4v
rm halcyd_size_a.tmp halcyd_size_b.tmp
# FFmpeg drops the last 352×288 picture when it reinitialises at the new size.
oracle_packets es_mpeg4_sizechange.m4v
oracle_streams es_mpeg4_sizechange.m4v
oracle_frames es_mpeg4_sizechange.m4v
