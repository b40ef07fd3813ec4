# Error resilience of the decoding engine (mpeg4dec/engine): data-partitioned
# streams with reversible VLC texture and header extension codes, which no
# encoder at hand writes. The engine's test writer makes them from the
# engine's code tables (mpeg4dec/engine/tests/rvlc_stream.cpp, seeded, so
# the bytes are the same every run); libavcodec's decode is their oracle.

root=$(cd .. && pwd)
cmake --build "$root/build" --target m4v_rvlc_stream_writer >/dev/null
RVLC="$root/build/bin/m4v_rvlc_stream_writer"

# QCIF, an I-VOP and P-VOPs, packets of 17 macroblocks; and packets of 5.
"$RVLC" m4d_rvlc.m4v 1 4 17
"$RVLC" m4d_rvlc_small_packets.m4v 2 6 5
for f in m4d_rvlc.m4v m4d_rvlc_small_packets.m4v; do
  oracle_streams $f
  oracle_pict $f
  oracle_framemd5 $f yuv420p
done
