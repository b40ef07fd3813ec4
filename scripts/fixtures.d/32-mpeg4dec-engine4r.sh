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

# B-VOPs in a data-partitioned layer with video packets (the B-VOPs are not
# partitioned; their resync markers are 18 bits with both f_codes 1). -ps
# counts only the first partition: 100 gives every VOP several packets.
$FF -f lavfi -i "testsrc2=size=352x288:rate=25,scroll=h=0.003:v=0.002" -t 0.64 -pix_fmt yuv420p -c:v mpeg4 -g 12 \
  -bf 2 -b_strategy 0 -qscale:v 6 -data_partitioning 1 -ps 100 $BX -f m4v m4d_partitioned_b2.m4v
for f in m4d_partitioned_b2.m4v; do
  oracle_streams $f
  oracle_pict $f
  oracle_framemd5 $f yuv420p
done
# Macroblock types and quantisers of the partitioned streams.
for f in m4d_partitioned.m4v m4d_partitioned_b2.m4v m4d_bframes_packets.m4v; do
  oracle_mbinfo $f
done

# H.263 advanced prediction (four vectors, overlapped compensation), with
# and without GOB headers; the faster scroll gives the vectors some variety.
for ps in 0 300; do
  name=m4d_h263_obmc.263
  gob=""
  [ $ps = 0 ] || { name=m4d_h263_obmc_gob.263; gob="-ps $ps"; }
  $FF -f lavfi -i "testsrc2=size=352x288:rate=25,scroll=h=0.01:v=0.007" -frames:v 8 -pix_fmt yuv420p -c:v h263 \
    -g 12 -qscale:v 5 -obmc 1 -flags +mv4 $gob $BX -f h263 $name
  oracle_streams $name
  oracle_pict $name
  oracle_framemd5 $name yuv420p
  oracle_mbinfo $name
done
