# An H.263 elementary stream at CIF for the source graphs: nothing but its
# picture headers says its size (source format 3).

$FF -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 10 -pix_fmt yuv420p -c:v h263 -qscale:v 4 $BX \
  -f h263 halcyd_h263_cif.263
oracle_streams halcyd_h263_cif.263
oracle_framemd5 halcyd_h263_cif.263 yuv420p
