# The simulated network module's broadcast answers, inside a network namespace
# made for the test (no traffic leaves it: the only interface is its own
# loopback, given a broadcast address and a route for 255.255.255.255).
# Skipped where user namespaces are not available.
if(TARGET tst_sim_peers)
  add_test(NAME tst_sim_peers_netns
    COMMAND sh -c "unshare -rn true 2>/dev/null || exit 77; exec unshare -rn sh -c 'ip link set lo up && ip addr add 10.201.0.1/24 brd 10.201.0.255 dev lo && ip route add 255.255.255.255/32 dev lo && exec \"$0\" networkModuleBroadcast' \"$<TARGET_FILE:tst_sim_peers>\"")
  set_tests_properties(tst_sim_peers_netns PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MC_SIM_NETNS=1"
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    LABELS netns)
endif()
