# An MPEG-4 AVI whose source dropped every fourth frame (1, 5, 9, …): the
# muxer keeps an empty chunk in each dropped frame's time slot, so the
# pictures' frame positions have gaps. With FFmpeg's pictures and their
# times (pts in frame slots) as the oracle. Run by scripts/make-fixtures in
# testdata/ with FF and BX set.

mkdir -p sablemere
cd sablemere

$FF -f lavfi -i "testsrc2=size=160x120:rate=30000/1001,select='not(eq(mod(n\,4)\,1))'" \
    -f lavfi -i sine=frequency=1000:sample_rate=8000 -t 2 -fps_mode passthrough $BX -pix_fmt yuv420p \
    -c:v mpeg4 -vtag DIVX -bf 0 -g 30 -q:v 4 -c:a pcm_s16le dropped_frames.avi
oracle_packets dropped_frames.avi
oracle_framemd5 dropped_frames.avi
